// Module Funcoes: the array types every part of the program shares and the
// dense and coordinate-list routines on them.
//
// Argument convention of every routine: the first parameter is the result,
// passed by reference, sized by the caller and never resized; only the
// entries that the counts cover are written. Every other array parameter is a
// private copy cut or zero-padded to the stated size, so a result may be the
// very same array as an input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using TVetorE = std::vector<double>;
using TVetorI = std::vector<int32_t>;
using TMatriz = std::vector<std::vector<double>>;
using TMatrizI = std::vector<std::vector<int32_t>>;

// Routine declarations follow below.
