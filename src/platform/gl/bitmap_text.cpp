#include "platform/gl/bitmap_text.h"

#include "platform/gl/gl_api.h"

namespace tgl {

namespace {

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

} // namespace

std::string Utf8ToLatin1(std::string_view utf8) {
    std::string latin1;
    latin1.reserve(utf8.size());
    const std::size_t size = utf8.size();
    std::size_t i = 0;
    while (i < size) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            latin1.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        // Length of the sequence and the allowed range of its second byte, which rules
        // out overlong forms, surrogates and code points beyond U+10FFFF.
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        char32_t code = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        }
        // Bytes that belong to the sequence so far (the lead included).
        std::size_t taken = 1;
        if (length != 0) {
            while (taken < length && i + taken < size) {
                const auto byte = static_cast<unsigned char>(utf8[i + taken]);
                const bool fits = taken == 1 ? (byte >= low && byte <= high) : IsContinuation(byte);
                if (!fits) break;
                code = (code << 6) | (byte & 0x3F);
                ++taken;
            }
        }
        if (length != 0 && taken == length && code <= 0xFF)
            latin1.push_back(static_cast<char>(code));
        else
            latin1.push_back('?');
        i += taken;
    }
    return latin1;
}

void DrawBitmapText(const std::string& utf8) {
    void* font = GlutTimesRoman24();
    // GLUT takes the character as an int from 1 to 255: pass the byte unsigned, or every
    // accented letter would arrive negative and be dropped.
    for (const char c : Utf8ToLatin1(utf8))
        glutBitmapCharacter(font, static_cast<unsigned char>(c));
}

void CompileGlyphLists(GLuint base) {
    void* font = GlutTimesRoman24();
    for (int b = 0; b < kGlyphLists; ++b) {
        glNewList(base + GLuint(b), GL_COMPILE);
        if (b == 0)
            glBitmap(0, 0, 0, 0, 0, 0, nullptr);
        else
            glutBitmapCharacter(font, b);
        glEndList();
    }
}

bool GlyphListsCompiled(GLuint base) {
    return glIsList(base) == GL_TRUE && glIsList(base + kGlyphLists - 1) == GL_TRUE;
}

void CallGlyphLists(const std::string& utf8) {
    const std::string latin1 = Utf8ToLatin1(utf8);
    if (!latin1.empty()) glCallLists(GLsizei(latin1.size()), GL_UNSIGNED_BYTE, latin1.data());
}

} // namespace tgl
