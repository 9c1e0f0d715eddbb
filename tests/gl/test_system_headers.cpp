// Our declarations of the GL and GLUT entry points and constants must match the
// system's C headers exactly: a wrong parameter type (float for double, int for enum)
// would pass garbage to the library. Checked at compile time.
#include "platform/gl/gl_api.h"

#include <type_traits>

// Take our values and types before the system headers define the same names as macros.
#define TESSARON_GL_CONST(name, value) constexpr unsigned long long ours_##name = tgl::name;
#include "platform/gl/gl_functions.inc"
#define TESSARON_GL_FN(ret, name, params, args) using ours_##name = decltype(tgl::GlApi::name);
#define TESSARON_GLUT_FN TESSARON_GL_FN
#include "platform/gl/gl_functions.inc"

#include <GL/freeglut_std.h>
#include <GL/gl.h>

#define TESSARON_GL_CONST(name, value) static_assert(ours_##name == (name), #name);
#include "platform/gl/gl_functions.inc"
#define TESSARON_GL_FN(ret, name, params, args)                                                    \
    static_assert(std::is_same_v<ours_##name, decltype(&::name)>, #name);
#define TESSARON_GLUT_FN TESSARON_GL_FN
#include "platform/gl/gl_functions.inc"
