/*
 * Builds the header and data lines of the three plate result files as strings. Each header is
 * built once and kept in a function-local static. Each data line is a head text followed by
 * fixed-width number fields written in place.
 */
#include "results/result_files.h"

#include <cstring>

#include "platform/rtl.h"

namespace {

std::string blanks(int count) {
    return std::string(static_cast<std::size_t>(count), ' ');
}

} // namespace

const std::string& nodal_results_header() {
    static const std::string header =
        "Nó" + blanks(5) + "Deslocamento" + blanks(16) + "Rotação X" + blanks(19) + "Rotação Y";
    return header;
}

const std::string& element_strains_header() {
    static const std::string header = "Elemento" + blanks(4) + "Nó" + blanks(5) + "Curvatura X" +
                                      blanks(16) + "Curvatura Y" + blanks(19) + "Curvatura XY" +
                                      blanks(15) + "Distorção XZ" + blanks(16) + "Distorção YZ";
    return header;
}

const std::string& element_forces_header() {
    static const std::string header = "Elemento" + blanks(4) + "Nó" + blanks(5) + "Momento X" +
                                      blanks(19) + "Momento Y" + blanks(19) + "Momento XY" +
                                      blanks(18) + "Força Cortante XZ" + blanks(11) +
                                      "Força Cortante YZ";
    return header;
}

namespace {

// `head` followed by each value after 5 blanks.
std::string results_line(const std::string& head, const double* values, int count) {
    // Each value takes 5 blanks plus 24 characters. For example, node 12 with 3 values gives 2 + 3
    // × 29 = 89 characters, all blanks beforehand, so the gaps need no writes.
    std::string line(head.size() + 29 * static_cast<std::size_t>(count), ' ');
    std::memcpy(line.data(), head.data(), head.size());
    char* out = line.data() + head.size();
    for (int k = 0; k < count; ++k)
        out = put_float24(out + 5, values[k]);
    return line;
}

} // namespace

std::string nodal_results_line(int32_t node, double dz, double rx, double ry) {
    const double values[3] = {dz, rx, ry};
    return results_line(IntToStr(node), values, 3);
}

std::string element_results_line(int32_t element, int32_t node, const double values[5]) {
    // The fields follow this head, so their columns shift with the digits of both numbers.
    return results_line(IntToStr(element) + "           " + IntToStr(node), values, 5);
}
