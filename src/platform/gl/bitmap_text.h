// Text for GLUT's bitmap fonts, which draw one byte per character in Latin-1.
#pragma once

#include <string>
#include <string_view>

namespace tgl {

// Converts UTF-8 to Latin-1 bytes: every code point up to U+00FF becomes its byte, every
// other code point a '?'. A malformed sequence (stray continuation byte, overlong form,
// surrogate, beyond U+10FFFF, cut short) becomes one '?' for its longest valid start and
// decoding goes on after it, so "N\xC3\xB3" gives "N\xF3" and "\xE2\x82" gives "?".
std::string Utf8ToLatin1(std::string_view utf8);

} // namespace tgl
