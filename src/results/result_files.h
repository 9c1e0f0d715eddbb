// The three plate result files: the nodal unknowns, and each element's own
// strains and internal forces at each of its nodes (before the nodal
// averaging). Text files in the current folder, UTF-8 without a byte-order
// mark, every line ended by CR LF (TextFile). Numbers: integers in plain
// decimal; doubles in the 24-character scientific form of FloatToStr24
// (written in place by put_float24).
// Separators: 5 blanks between fields, 11 after the element number.
#pragma once

#include <cstdint>
#include <string>

inline constexpr const char* NODAL_RESULTS_FILE = "Parâmetros Nodais.txt";
inline constexpr const char* ELEMENT_STRAINS_FILE = "Deformações.txt";
inline constexpr const char* ELEMENT_FORCES_FILE = "Esforços.txt";

// Header lines (72, 143 and 148 characters; none ends in a blank).
const std::string& nodal_results_header();
const std::string& element_strains_header();
const std::string& element_forces_header();

// "n     DZ     RX     RY" of one node.
std::string nodal_results_line(int32_t node, double dz, double rx, double ry);

// "I           node     v0     v1     v2     v3     v4": the element's own
// curvatures kx, ky, kxy and distortions gxz, gyz, or its moments Mx, My, Mxy
// and shear forces Qxz, Qyz, at one of its nodes.
std::string element_results_line(int32_t element, int32_t node, const double values[5]);
