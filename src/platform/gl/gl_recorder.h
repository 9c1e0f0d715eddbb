// A recorder that takes the place of OpenGL and GLUT for tests of the drawing code.
//
//     tgl::GlRecorder rec;        // from here on every call is recorded, nothing drawn
//     form.DesenhoMalha(nullptr);
//     const auto& mesh = rec.lists.at(2);
//
// While it lives, gl_api points at recording entries; its destructor puts back the
// entries it replaced (the no-ops, or the real libraries). One recorder at a time.
#pragma once

#include "platform/gl/gl_api.h"

#include <map>
#include <string>
#include <vector>

namespace tgl {

struct GlCall {
    std::string name; // "glVertex2f", "glutBitmapCharacter", ...
    // The numeric arguments in order; pointer arguments left out, but for
    // glCallLists of GL_UNSIGNED_BYTE names, whose names follow n and type.
    std::vector<double> args;
};

class GlRecorder {
  public:
    GlRecorder();
    ~GlRecorder();
    GlRecorder(const GlRecorder&) = delete;
    GlRecorder& operator=(const GlRecorder&) = delete;

    // Every call, in order, those compiled into lists included.
    std::vector<GlCall> calls;
    // The display lists as last compiled: the calls between glNewList and glEndList.
    // glNewList replaces a list, glDeleteLists removes lists, glGenLists adds empty ones;
    // glIsList answers from here. Nothing is executed, whatever the list mode.
    std::map<GLuint, std::vector<GlCall>> lists;

    // `sequence` with every glCallList of an existing list, and every name of a
    // glCallLists (offset by the list base of the last glListBase, 0 at first),
    // replaced by that list's calls, recursively (at most 64 levels, as GL nests);
    // a missing list gives nothing.
    std::vector<GlCall> Expand(const std::vector<GlCall>& sequence) const;

    // The characters that the text calls of `sequence` draw, as Latin-1 bytes: those
    // of glutBitmapCharacter, and the names of glCallLists, which call the glyph
    // list of each byte.
    static std::string Text(const std::vector<GlCall>& sequence);

    // Records one call; returns what the recorded entry returns. Used by the entries.
    double Add(GlCall call);

  private:
    void Expand(const std::vector<GlCall>& sequence, int depth, GLuint& base,
                std::vector<GlCall>& out) const;

    GlApi saved_;
    GlRecorder* outer_ = nullptr;
    bool compiling_ = false;
    GLuint compiled_list_ = 0;
};

} // namespace tgl
