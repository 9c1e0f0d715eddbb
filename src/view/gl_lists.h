// Display-list numbers of the plate view and scoped helpers for compiling them.
#pragma once

#include "platform/gl/gl_api.h"

// List numbers. Desenho replays them in this order: slabs, colour map, slab names,
// mesh, vehicle, supports, loads, node numbers, element numbers, material labels,
// zoom rectangle.
namespace lists {
inline constexpr tgl::GLuint slabs = 1;
inline constexpr tgl::GLuint mesh = 2;
inline constexpr tgl::GLuint supports = 3;
inline constexpr tgl::GLuint loads = 4;
inline constexpr tgl::GLuint colour_map = 5;
inline constexpr tgl::GLuint vehicle = 6;
inline constexpr tgl::GLuint slab_names = 11;
inline constexpr tgl::GLuint node_numbers = 21;
inline constexpr tgl::GLuint element_numbers = 22;
inline constexpr tgl::GLuint material_labels = 23;
inline constexpr tgl::GLuint zoom_rectangle = 90;
// The lists from colour_map on that "Novo" deletes: the colour map and the vehicle
// stay deleted until built again, the labels are rebuilt by the handlers after it.
inline constexpr tgl::GLuint first_project_list = colour_map;
inline constexpr tgl::GLsizei project_list_range = 100000;
// The glyph lists that the labels call (tgl::CompileGlyphLists), compiled once per
// context: beyond every list above and the range that "Novo" deletes, so they live
// as long as the context.
inline constexpr tgl::GLuint glyphs = 1u << 20;
static_assert(glyphs > first_project_list + project_list_range);
} // namespace lists

// Compiles one display list (GL_COMPILE, replacing the old one) for its lifetime.
// The list is closed on every way out: a conversion error that ends a builder in
// the middle of its rows leaves the list holding the rows before it, and does not
// leave GL compiling, which would swallow every later call of the run.
class ListCompilation {
  public:
    explicit ListCompilation(tgl::GLuint list) { tgl::glNewList(list, tgl::GL_COMPILE); }
    ~ListCompilation() { tgl::glEndList(); }
    ListCompilation(const ListCompilation&) = delete;
    ListCompilation& operator=(const ListCompilation&) = delete;
};

// Compiles one label list (black text, set once) for its lifetime: the glyph lists are
// compiled first when the context has none yet (a list cannot be compiled inside
// another), and the list base points at them, so glWrite draws a text as one call of
// its glyph lists.
class LabelCompilation {
  public:
    explicit LabelCompilation(tgl::GLuint list);

  private:
    static tgl::GLuint with_glyphs(tgl::GLuint list);
    ListCompilation list_;
};

// One glBegin/glEnd pair, closed on every way out (glEndList is not allowed
// between the two).
class Primitive {
  public:
    explicit Primitive(tgl::GLenum mode) { tgl::glBegin(mode); }
    ~Primitive() { tgl::glEnd(); }
    Primitive(const Primitive&) = delete;
    Primitive& operator=(const Primitive&) = delete;
};
