#include "results/result_files.h"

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

std::string nodal_results_line(int32_t node, double dz, double rx, double ry) {
    std::string line = IntToStr(node);
    line.reserve(line.size() + 3 * (5 + 24));
    for (double v : {dz, rx, ry}) {
        line += "     ";
        line += FloatToStr24(v);
    }
    return line;
}

std::string element_results_line(int32_t element, int32_t node, const double values[5]) {
    std::string line = IntToStr(element);
    line += "           ";
    line += IntToStr(node);
    line.reserve(line.size() + 5 * (5 + 24));
    for (int k = 0; k < 5; ++k) {
        line += "     ";
        line += FloatToStr24(values[k]);
    }
    return line;
}
