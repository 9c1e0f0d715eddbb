// Run-time binding of OpenGL 1.x and GLUT with dlopen/dlsym.
//
// The program binds both before any window exists:
//
//     std::string error;
//     if (!tgl::LoadOpenGL(tgl::kDefaultOpenGLFile, error) ||
//         !tgl::LoadGlut(tgl::DefaultGlutFiles(), error)) { show error; stop }
//
// This header names no GL type, so it may be included next to Qt's or the system's
// OpenGL headers. The calls themselves are in gl_api.h.
#pragma once

#include <string>
#include <vector>

namespace tgl {

// The distribution's libGL (GLVND), which exports every OpenGL 1.x entry point.
inline constexpr const char* kDefaultOpenGLFile = "libGL.so.1";

// freeglut's file names, tried in this order: Debian 12 ships only the first.
std::vector<std::string> DefaultGlutFiles();

// Opens `file` (RTLD_NOW | RTLD_GLOBAL) and binds every OpenGL entry of gl_api.
// On failure (the file does not open, or lacks an entry point) returns false, sets
// `error` to "Could not load OpenGL from " + file and leaves gl_api as it was.
bool LoadOpenGL(const std::string& file, std::string& error);

// Tries `files` in order; the first that opens (RTLD_NOW | RTLD_GLOBAL) and has every
// GLUT entry and the font glutBitmapTimesRoman24 is bound. Then glutInit runs once per
// process with the argument vector {"tessaron"}. GLUT needs an X display: freeglut ends
// the process itself when it cannot open one.
// On failure returns false, sets `error` to "Could not load Glut from " + the last file
// name tried (empty when `files` is empty) and leaves gl_api as it was.
bool LoadGlut(const std::vector<std::string>& files, std::string& error);

// LoadOpenGL(kDefaultOpenGLFile) and then LoadGlut(DefaultGlutFiles()); stops at the
// first failure, whose message is in `error`.
bool LoadDefaultLibraries(std::string& error);

bool OpenGLLoaded();
bool GlutLoaded();

// Puts every entry of gl_api back to its no-op and clears the font; the libraries stay
// open and glutInit is not repeated by a later LoadGlut. For tests.
void ResetGlBinding();

} // namespace tgl
