// Text for GLUT's bitmap font: UTF-8 in, Latin-1 bytes out, one glyph per byte.
#include "platform/gl/bitmap_text.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/gl_recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tgl;

TEST(Latin1, ConvertsTheProgramsTextsAndReplacesWhatLatin1CannotHold) {
    struct Case {
        std::string utf8, latin1;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"12, 0.3", "12, 0.3"},
        {"N\xC3\xB3", "N\xF3"},                 // Nó
        {"Nº dos nós", "N\xBA dos n\xF3s"},     // º is U+00BA
        {"Distorção XY", "Distor\xE7\xE3o XY"}, // ç ã
        {"\xC2\x80\xC3\xBF", "\x80\xFF"},       // U+0080 and U+00FF, the ends
        {"\xC4\x80", "?"},                      // U+0100, just beyond Latin-1
        {"5 \xE2\x82\xAC", "5 ?"},              // €
        {"\xF0\x9F\x98\x80!", "?!"},            // a four-byte code point
        {"\xC3", "?"},                          // cut short at the end
        {"\xE2\x82", "?"},                      // cut short, one '?'
        {"\xC3(", "?("},                        // cut short by ASCII
        {"\xB3", "?"},                          // stray continuation byte
        {"\xC0\xAF", "??"},                     // overlong '/'
        {"\xE0\x80\xAF", "???"},                // overlong, three bytes
        {"\xED\xA0\x80", "???"},                // surrogate U+D800
        {"\xF4\x90\x80\x80", "????"},           // beyond U+10FFFF
        {"\xFF\xFEx", "??x"},                   // never valid in UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Utf8ToLatin1(c.utf8), c.latin1);
    }
}

TEST(Latin1, DrawBitmapTextPassesEveryByteAsAPositiveCharacter) {
    GlRecorder recorder;
    DrawBitmapText("Nó");
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls[0].name, "glutBitmapCharacter");
    EXPECT_EQ(recorder.calls[0].args, std::vector<double>{78});
    // GLUT draws characters 1 to 255 only: a signed char would arrive as -13 and vanish.
    EXPECT_EQ(recorder.calls[1].args, std::vector<double>{0xF3});
    EXPECT_EQ(GlRecorder::Text(recorder.calls), "N\xF3");
}
