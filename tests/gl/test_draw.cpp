// Drawing through the bound libraries into an off-screen GLX context with Mesa: the
// calls the plate view makes reach the library with the right arguments.
#include "gl/glx_context.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/gl_binding.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace tgl;

namespace {

// With the 0 to 10 projection set in SetUp, one model unit spans 64 / 10 = 6.4 pixels.
constexpr int kSize = 64;

using Rgba = std::array<int, 4>;

class Draw : public testing::Test {
  protected:
    // The libraries must be bound before any gl* call, and the context must be current before
    // glViewport, or the calls reach no context.
    void SetUp() override {
        ResetGlBinding();
        ASSERT_TRUE(XDisplayAvailable()) << "needs an X display: run under xvfb-run -a";
        std::string error;
        ASSERT_TRUE(LoadDefaultLibraries(error)) << error;
        std::string why;
        ASSERT_TRUE(context_.Create(kSize, kSize, why)) << why;
        glViewport(0, 0, kSize, kSize);
        // The view's projection: model units 0 to 10 on both axes.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Maps model x and y from 0..10 onto clip space -1..1, so model 5 lands at pixel 32.
        glOrtho(0, 10, 0, 10, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    void TearDown() override { ResetGlBinding(); }

    // Setting the pack alignment to 1 keeps rows tightly packed, since the default of 4 could pad
    // rows on other reads. Coordinates start at the bottom-left pixel.
    static Rgba Pixel(int x, int y) {
        unsigned char p[4] = {};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2], p[3]};
    }

    // Rows arrive bottom to top, so pixel (x, y) sits at index y * kSize + x.
    static std::vector<Rgba> Frame() {
        std::vector<unsigned char> p(4 * kSize * kSize);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        std::vector<Rgba> frame;
        for (std::size_t i = 0; i < p.size(); i += 4)
            frame.push_back({p[i], p[i + 1], p[i + 2], p[i + 3]});
        return frame;
    }

    static void ClearTo(float r, float g, float b) {
        glClearColor(r, g, b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

  private:
    OffscreenContext context_;
};

constexpr Rgba kGrey = {219, 219, 219, 255}; // 0.86 × 255 = 219.3
constexpr Rgba kRed = {255, 0, 0, 255};

void ExpectNear(const Rgba& got, const Rgba& want) {
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got[i], want[i], 1) << "channel " << i;
}

} // namespace

TEST_F(Draw, ClearsToTheViewsGreyAndKeepsTheOrthographicWindow) {
    ClearTo(0.86f, 0.86f, 0.86f);
    ExpectNear(Pixel(0, 0), kGrey);
    ExpectNear(Pixel(kSize - 1, kSize - 1), kGrey);

    GLdouble m[16] = {};
    glGetDoublev(GL_PROJECTION_MATRIX, m);
    EXPECT_FLOAT_EQ(static_cast<float>(m[0]), 0.2f); // 2 / (right - left)
    EXPECT_FLOAT_EQ(static_cast<float>(m[5]), 0.2f);
    EXPECT_DOUBLE_EQ(m[10], -1.0); // -2 / (far - near)
    // OpenGL matrices are column-major, so m[12] and m[13] are the x and y translation, -(10 + 0)
    // / (10 - 0) = -1.
    EXPECT_DOUBLE_EQ(m[12], -1.0);
    EXPECT_DOUBLE_EQ(m[13], -1.0);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kSize);
    glLineWidth(3);
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 3.0f);
    glLineWidth(1);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

TEST_F(Draw, DisplayListDrawsOnlyWhenCalledAndNothingOnceDeleted) {
    ClearTo(0.86f, 0.86f, 0.86f);
    glNewList(5, GL_COMPILE);
    glColor3f(1, 0, 0);
    glBegin(GL_QUADS); // the left half of the window
    glVertex2f(0, 0);
    glVertex2f(5, 0);
    glVertex2f(5, 10);
    glVertex2f(0, 10);
    glEnd();
    glEndList();
    EXPECT_EQ(glIsList(5), GL_TRUE);
    // Model (2.5, 5) maps to pixel (16, 32), which lies inside the quad's left half, yet the pixel
    // stays grey.
    ExpectNear(Pixel(16, 32), kGrey); // compiled, not drawn

    glCallList(5);
    ExpectNear(Pixel(16, 32), kRed);
    // Pixel 48 is model 7.5, outside the quad, which covers x from 0 to 5.
    ExpectNear(Pixel(48, 32), kGrey);

    // Deletes the 86 names from 5 to 90, which includes list 5.
    glDeleteLists(5, 86);
    EXPECT_EQ(glIsList(5), GL_FALSE);
    ClearTo(0.86f, 0.86f, 0.86f);
    glCallList(5); // a deleted list draws nothing and is no error
    glCallList(21);
    ExpectNear(Pixel(16, 32), kGrey);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

TEST_F(Draw, BitmapTextDrawsAccentedLettersInTheColourOfTheRasterPosition) {
    ClearTo(1, 1, 1);
    glColor3f(1, 0, 0);
    glRasterPos2f(1, 3); // pixel (6.4, 19.2)
    glColor3f(0, 0, 1);  // too late: the text keeps red
    GLfloat start[4] = {};
    glGetFloatv(GL_CURRENT_RASTER_POSITION, start);
    DrawBitmapText("ó");
    glFinish();

    int inked = 0, red = 0;
    for (const Rgba& p : Frame()) {
        // Only pixels that differ from the white clear colour count as ink.
        if (p == Rgba{255, 255, 255, 255}) continue;
        ++inked;
        if (p == kRed) ++red;
    }
    EXPECT_GT(inked, 20);
    // Every inked pixel must be exactly red, so any blending or a blue fragment would fail this
    // check.
    EXPECT_EQ(red, inked);

    // The raster position moved on by the glyph's advance.
    GLfloat end[4] = {};
    glGetFloatv(GL_CURRENT_RASTER_POSITION, end);
    // The x advance must equal GLUT's width for glyph 0xF3, while y stays unchanged.
    EXPECT_EQ(end[0] - start[0], static_cast<float>(glutBitmapWidth(GlutTimesRoman24(), 0xF3)));
    EXPECT_EQ(end[1], start[1]);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
}
