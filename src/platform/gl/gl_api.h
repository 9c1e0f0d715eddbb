// The OpenGL 1.x and GLUT calls of the plate view, bound at run time.
//
// Drawing code writes the calls as in C, after `using namespace tgl;`:
//
//     glNewList(2, GL_COMPILE);
//     glColor3f(0.41f, 0.41f, 0.41f);
//     glBegin(GL_QUADS); ... glEnd();
//     glEndList();
//
// Each call goes through the table `gl_api`. Until LoadOpenGL / LoadGlut (gl_binding.h)
// bind the libraries, every entry of the table is a no-op that returns 0 (null for
// pointers, GL_FALSE, GL_NO_ERROR), so the window code runs headless. The no-ops write
// nothing through pointer arguments: a glGet* into an uninitialised variable leaves it so.
//
// The types and constants are our own (same values as <GL/gl.h>), in namespace tgl.
// Do not include this header and the system's <GL/gl.h> (or a header that pulls it in,
// such as Qt's OpenGL headers) in one source file: the names would collide.
#pragma once

#if defined(__gl_h_) || defined(__GL_H__) || defined(GL_VERSION_1_1)
#error "platform/gl/gl_api.h cannot be combined with <GL/gl.h> in one source file"
#endif

#include <string>

namespace tgl {

using GLenum = unsigned int;
using GLbitfield = unsigned int;
using GLuint = unsigned int;
using GLint = int;
using GLsizei = int;
using GLboolean = unsigned char;
using GLubyte = unsigned char;
using GLfloat = float;
using GLclampf = float;
using GLdouble = double;
using GLvoid = void;

#define TESSARON_GL_CONST(name, value) inline constexpr GLenum name = value;
#include "platform/gl/gl_functions.inc"

namespace detail {
// The stand-in for an entry before binding: takes anything, does nothing, returns 0.
template <class F> struct NoOp;
template <class R, class... A> struct NoOp<R (*)(A...)> {
    static R Call(A...) { return R(); }
};
} // namespace detail

// The bound entry points. Constant-initialised with the no-ops, so it is valid before
// any static constructor runs.
struct GlApi {
#define TESSARON_GL_FN(ret, name, params, args)                                                    \
    ret(*name) params = &detail::NoOp<ret(*) params>::Call;
#define TESSARON_GLUT_FN TESSARON_GL_FN
#include "platform/gl/gl_functions.inc"

    // GLUT's 24-point Times Roman bitmap font: the address of GLUT's font object, which
    // is what GLUT takes as the font argument. Null until GLUT is bound.
    void* glutBitmapTimesRoman24 = nullptr;
};

extern GlApi gl_api;

#define TESSARON_GL_FN(ret, name, params, args)                                                    \
    inline ret name params {                                                                       \
        return gl_api.name args;                                                                   \
    }
#define TESSARON_GLUT_FN TESSARON_GL_FN
#include "platform/gl/gl_functions.inc"

// The font argument for glutBitmapCharacter: GLUT's Times Roman 24 (null before binding).
inline void* GlutTimesRoman24() {
    return gl_api.glutBitmapTimesRoman24;
}

// Draws a UTF-8 text at the current raster position with GLUT's Times Roman 24, one
// glutBitmapCharacter per Latin-1 byte (see Utf8ToLatin1 in bitmap_text.h).
void DrawBitmapText(const std::string& utf8);

// The glyphs of GLUT's Times Roman 24 as display lists of their own, list base + b for
// every byte b: each holds the one glBitmap that glutBitmapCharacter draws for b (GLUT's
// pixel-store settings are client state, not compiled). Byte 0, which GLUT does not
// draw, holds an empty bitmap that leaves the raster position where it is, so that every
// byte has its list. A bitmap compiled once costs kilobytes in Mesa; labels that call
// these lists cost a few bytes a character. Not while another list is being compiled.
inline constexpr int kGlyphLists = 256;
void CompileGlyphLists(GLuint base);
// The current context holds the glyph lists at `base` (lists are per context).
bool GlyphListsCompiled(GLuint base);
// Draws a UTF-8 text at the current raster position as DrawBitmapText does, by calling
// the glyph list of each Latin-1 byte relative to the list base in effect (glListBase).
void CallGlyphLists(const std::string& utf8);

} // namespace tgl
