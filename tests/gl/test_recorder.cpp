// The recorder that stands in for OpenGL in tests of the drawing code.
#include "platform/gl/gl_recorder.h"

#include <gtest/gtest.h>

using namespace tgl;

namespace {

// Each call produces six recorded calls: glNewList, four body calls, and glEndList.
void Compile(GLuint list, float x) {
    glNewList(list, GL_COMPILE);
    glColor3f(0, 0, 1);
    glBegin(GL_LINE_LOOP);
    glVertex2f(x, 0);
    glEnd();
    glEndList();
}

std::vector<std::string> Names(const std::vector<GlCall>& calls) {
    std::vector<std::string> names;
    for (const GlCall& call : calls)
        names.push_back(call.name);
    return names;
}

} // namespace

TEST(Recorder, KeepsEveryCallAndTheDisplayListsAsLastCompiled) {
    GlRecorder rec;
    Compile(2, 1.0f);
    Compile(2, 2.0f); // replaces list 2
    Compile(90, 3.0f);
    // Three compiles of six calls each give 18, which shows that calls made while compiling are
    // recorded too.
    EXPECT_EQ(rec.calls.size(), 18u);

    // Only the second compile's four body calls remain in list 2, without glNewList and glEndList.
    ASSERT_EQ(rec.lists.count(2), 1u);
    EXPECT_EQ(Names(rec.lists.at(2)),
              (std::vector<std::string>{"glColor3f", "glBegin", "glVertex2f", "glEnd"}));
    EXPECT_EQ(rec.lists.at(2)[1].args, std::vector<double>{GL_LINE_LOOP});
    EXPECT_EQ(rec.lists.at(2)[2].args, (std::vector<double>{2.0, 0.0}));

    EXPECT_EQ(glIsList(2), GL_TRUE);
    EXPECT_EQ(glIsList(3), GL_FALSE);
    // Covers names 5 + 86 - 1 = 90 down to 5, so list 2 survives.
    glDeleteLists(5, 86); // 5 to 90
    EXPECT_EQ(glIsList(90), GL_FALSE);
    EXPECT_EQ(glIsList(2), GL_TRUE);

    // Generated names take the first free block and are lists at once.
    EXPECT_EQ(glGenLists(1), 1u);
    EXPECT_EQ(glGenLists(2), 3u);
    EXPECT_EQ(glIsList(4), GL_TRUE);
}

TEST(Recorder, ExpandReplaysCalledListsAndSkipsMissingOnes) {
    GlRecorder rec;
    Compile(1, 1.0f);
    glNewList(11, GL_COMPILE);
    glCallList(1);
    glRasterPos2f(0.5f, 0.5f);
    glutBitmapCharacter(GlutTimesRoman24(), 'L');
    glEndList();

    // Everything before this index is list building; the frame holds only the two calls that
    // follow.
    const std::size_t repaint = rec.calls.size();
    glCallList(11);
    glCallList(5); // never built: draws nothing
    const std::vector<GlCall> frame(rec.calls.begin() + repaint, rec.calls.end());
    // glCallList(11) is replaced by its body, whose inner glCallList(1) expands in turn into list
    // 1's four calls, while the call to missing list 5 disappears.
    const std::vector<GlCall> drawn = rec.Expand(frame);
    EXPECT_EQ(Names(drawn), (std::vector<std::string>{"glColor3f", "glBegin", "glVertex2f", "glEnd",
                                                      "glRasterPos2f", "glutBitmapCharacter"}));
    EXPECT_EQ(GlRecorder::Text(drawn), "L");
}

TEST(Recorder, CallListsKeepsItsNamesAndExpandsThemFromTheListBase) {
    GlRecorder rec;
    for (const char c : std::string("AB")) {
        // The names are 1000 + 65 and 1000 + 66, matching the glListBase offset used below.
        glNewList(1000 + GLuint(c), GL_COMPILE);
        glutBitmapCharacter(GlutTimesRoman24(), c);
        glEndList();
    }
    glNewList(21, GL_COMPILE);
    glListBase(1000);
    glRasterPos2f(1, 2);
    const unsigned char names[] = {'B', 'A', 'C'}; // 'C' has no list: draws nothing
    glCallLists(3, GL_UNSIGNED_BYTE, names);
    glEndList();
    const GlCall& call = rec.lists.at(21).back();
    EXPECT_EQ(call.name, "glCallLists");
    EXPECT_EQ(call.args, (std::vector<double>{3, GL_UNSIGNED_BYTE, 'B', 'A', 'C'}));
    // Unexpanded, the text is the names; expanded, the characters the lists draw.
    EXPECT_EQ(GlRecorder::Text(rec.lists.at(21)), "BAC");
    // Each byte is added to the base of 1000, so 'B' plays list 1066 and 'A' list 1065, while 'C'
    // (1067) has no list and adds nothing.
    const std::vector<GlCall> drawn = rec.Expand({GlCall{"glCallList", {21}}});
    EXPECT_EQ(Names(drawn),
              (std::vector<std::string>{"glListBase", "glRasterPos2f", "glutBitmapCharacter",
                                        "glutBitmapCharacter"}));
    EXPECT_EQ(GlRecorder::Text(drawn), "BA");
}

// Constructing a recorder swaps the gl_api entries and the font pointer, and its destruction must
// put back exactly the earlier values.
TEST(Recorder, PutsBackTheEntriesItReplaced) {
    const GlApi before = gl_api;
    {
        GlRecorder rec;
        EXPECT_NE(gl_api.glBegin, before.glBegin);
        EXPECT_NE(GlutTimesRoman24(), nullptr);
    }
    EXPECT_EQ(gl_api.glBegin, before.glBegin);
    EXPECT_EQ(gl_api.glutBitmapCharacter, before.glutBitmapCharacter);
    EXPECT_EQ(GlutTimesRoman24(), before.glutBitmapTimesRoman24);
}
