// Binding OpenGL and GLUT at run time: the real libraries under X, the messages for
// libraries that cannot be bound, and the no-op entries that stand in before binding.
#include "gl/glx_context.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/gl_binding.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

using namespace tgl;

namespace {

class Binding : public testing::Test {
  protected:
    void SetUp() override { ResetGlBinding(); }
    void TearDown() override { ResetGlBinding(); }
};

// The address that the dynamic linker gives for `name` in an already loaded `file`.
void* SymbolOf(const char* file, const char* name) {
    void* handle = dlopen(file, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return nullptr;
    void* address = dlsym(handle, name);
    dlclose(handle);
    return address;
}

} // namespace

TEST_F(Binding, NoOpEntriesAreSafeAndReturnZeroBeforeBinding) {
    ASSERT_FALSE(OpenGLLoaded());
    ASSERT_FALSE(GlutLoaded());

    // A repaint and a list build as the view does them, with no library at all.
    glViewport(0, 0, 750, 750);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1.0, 1.0, -1.0, 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0.86f, 0.86f, 0.86f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glNewList(2, GL_COMPILE);
    glColor3f(0.41f, 0.41f, 0.41f);
    glLineWidth(3);
    glBegin(GL_QUADS);
    glVertex2f(0, 0);
    glVertex3d(1, 0, 0);
    glEnd();
    glRasterPos2f(0.5f, 0.5f);
    DrawBitmapText("Nó 12");
    glutBitmapCharacter(GlutTimesRoman24(), 'A');
    glEndList();
    glCallList(2);
    glDeleteLists(5, 86);
    glFlush();
    glFinish();

    EXPECT_EQ(glIsList(2), GL_FALSE);
    EXPECT_EQ(glGenLists(1), 0u);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_FALSE);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
    EXPECT_EQ(glGetString(GL_VERSION), nullptr);
    EXPECT_EQ(glutBitmapWidth(GlutTimesRoman24(), 'N'), 0);
    EXPECT_EQ(GlutTimesRoman24(), nullptr);

    // Nothing is written through pointers.
    GLint viewport[4] = {7, 7, 7, 7};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 7);
    EXPECT_EQ(viewport[3], 7);
    unsigned char pixel[4] = {1, 2, 3, 4};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 1);
    EXPECT_EQ(pixel[3], 4);
}

TEST_F(Binding, LibraryThatCannotBeBoundGivesItsMessageAndChangesNothing) {
    struct Case {
        bool opengl; // else GLUT
        std::vector<std::string> files;
        std::string message;
    };
    const std::vector<Case> cases = {
        {true, {"/nonexistent/libGL.so.1"}, "Could not load OpenGL from /nonexistent/libGL.so.1"},
        {true, {"libGL-none.so.1"}, "Could not load OpenGL from libGL-none.so.1"},
        // Opens, but is no OpenGL.
        {true, {"libm.so.6"}, "Could not load OpenGL from libm.so.6"},
        {false, {"libglut-none.so.3.12"}, "Could not load Glut from libglut-none.so.3.12"},
        // Every candidate fails: the message names the last one tried.
        {false,
         {"libglut-none.so.3.12", "libglut-none.so.3", "/nonexistent/libglut.so"},
         "Could not load Glut from /nonexistent/libglut.so"},
        {false, {"libm.so.6"}, "Could not load Glut from libm.so.6"},
        {false, {}, "Could not load Glut from "},
    };
    const GlApi stubs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::string error = "earlier text";
        const bool ok = c.opengl ? LoadOpenGL(c.files.front(), error) : LoadGlut(c.files, error);
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, c.message);
        EXPECT_FALSE(OpenGLLoaded());
        EXPECT_FALSE(GlutLoaded());
        EXPECT_EQ(gl_api.glBegin, stubs.glBegin);
        EXPECT_EQ(gl_api.glutBitmapCharacter, stubs.glutBitmapCharacter);
        EXPECT_EQ(GlutTimesRoman24(), nullptr);
    }
}

TEST_F(Binding, BindsTheSystemLibrariesAndGlutKnowsTheFont) {
    ASSERT_TRUE(XDisplayAvailable()) << "needs an X display: run under xvfb-run -a";

    std::string error;
    ASSERT_TRUE(LoadOpenGL(kDefaultOpenGLFile, error)) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_TRUE(OpenGLLoaded());
    EXPECT_EQ(reinterpret_cast<void*>(gl_api.glBegin), SymbolOf("libGL.so.1", "glBegin"));
    EXPECT_EQ(reinterpret_cast<void*>(gl_api.glOrtho), SymbolOf("libGL.so.1", "glOrtho"));
    EXPECT_EQ(reinterpret_cast<void*>(gl_api.glReadPixels), SymbolOf("libGL.so.1", "glReadPixels"));

    ASSERT_TRUE(LoadGlut(DefaultGlutFiles(), error)) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_TRUE(GlutLoaded());
    ASSERT_NE(GlutTimesRoman24(), nullptr);
    EXPECT_EQ(GlutTimesRoman24(), SymbolOf("libglut.so.3.12", "glutBitmapTimesRoman24"));
    EXPECT_EQ(reinterpret_cast<void*>(gl_api.glutBitmapCharacter),
              SymbolOf("libglut.so.3.12", "glutBitmapCharacter"));
    // GLUT answers with the glyph metrics only for a font it recognises, after glutInit
    // (before it, freeglut would end the process). Times Roman 24 has the Latin-1 letters.
    EXPECT_GT(glutBitmapWidth(GlutTimesRoman24(), 'N'), 0);
    EXPECT_GT(glutBitmapWidth(GlutTimesRoman24(), 0xF3), 0); // ó
}

TEST_F(Binding, GlutFallsBackToTheNextFileAndBindingTwiceIsHarmless) {
    ASSERT_TRUE(XDisplayAvailable()) << "needs an X display: run under xvfb-run -a";

    std::string error;
    ASSERT_TRUE(LoadGlut({"libglut-none.so.3.12", "libglut.so.3.12"}, error)) << error;
    EXPECT_NE(GlutTimesRoman24(), nullptr);

    // Again, as after a reset: glutInit must not run a second time (freeglut ends the
    // process on a repeated glutInit).
    ResetGlBinding();
    ASSERT_TRUE(LoadDefaultLibraries(error)) << error;
    ASSERT_TRUE(LoadDefaultLibraries(error)) << error;
    EXPECT_TRUE(OpenGLLoaded());
    EXPECT_GT(glutBitmapWidth(GlutTimesRoman24(), 'N'), 0);
}

TEST_F(Binding, FailedLoadKeepsTheEarlierBinding) {
    ASSERT_TRUE(XDisplayAvailable()) << "needs an X display: run under xvfb-run -a";

    std::string error;
    ASSERT_TRUE(LoadDefaultLibraries(error)) << error;
    const GlApi bound = gl_api;

    EXPECT_FALSE(LoadOpenGL("libm.so.6", error));
    EXPECT_EQ(error, "Could not load OpenGL from libm.so.6");
    EXPECT_FALSE(LoadGlut({"/nonexistent/libglut.so"}, error));
    EXPECT_EQ(error, "Could not load Glut from /nonexistent/libglut.so");

    EXPECT_TRUE(OpenGLLoaded());
    EXPECT_TRUE(GlutLoaded());
    EXPECT_EQ(gl_api.glBegin, bound.glBegin);
    EXPECT_EQ(gl_api.glutBitmapCharacter, bound.glutBitmapCharacter);
    EXPECT_EQ(GlutTimesRoman24(), bound.glutBitmapTimesRoman24);
}
