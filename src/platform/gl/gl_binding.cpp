#include "platform/gl/gl_binding.h"

#include "platform/gl/gl_api.h"

#include <dlfcn.h>

namespace tgl {

constinit GlApi gl_api;

namespace {

bool opengl_loaded = false;
bool glut_loaded = false;
bool glut_initialised = false; // glutInit may run only once per process

// Looks `name` up in `handle` and stores it in `slot`; false when it is missing.
template <class F> bool Resolve(void* handle, const char* name, F& slot) {
    void* address = dlsym(handle, name);
    if (address == nullptr) return false;
    slot = reinterpret_cast<F>(address);
    return true;
}

bool ResolveOpenGL(void* handle, GlApi& api) {
    bool ok = true;
#define TESSARON_GL_FN(ret, name, params, args) ok = Resolve(handle, #name, api.name) && ok;
#include "platform/gl/gl_functions.inc"
    return ok;
}

bool ResolveGlut(void* handle, GlApi& api) {
    bool ok = true;
#define TESSARON_GLUT_FN(ret, name, params, args) ok = Resolve(handle, #name, api.name) && ok;
#include "platform/gl/gl_functions.inc"
    // The font is an object of GLUT's; its address is the font argument. After an
    // RTLD_GLOBAL open the global lookup finds the same object that GLUT compares with.
    api.glutBitmapTimesRoman24 = dlsym(RTLD_DEFAULT, "glutBitmapTimesRoman24");
    return ok && api.glutBitmapTimesRoman24 != nullptr;
}

void CopyGlut(const GlApi& from, GlApi& to) {
#define TESSARON_GLUT_FN(ret, name, params, args) to.name = from.name;
#include "platform/gl/gl_functions.inc"
    to.glutBitmapTimesRoman24 = from.glutBitmapTimesRoman24;
}

void InitGlutOnce() {
    if (glut_initialised) return;
    glut_initialised = true;
    // freeglut keeps pointers into the argument vector, so it lives for the run.
    static char program[] = "tessaron";
    static char* argv[] = {program, nullptr};
    static int argc = 1;
    gl_api.glutInit(&argc, argv);
}

} // namespace

std::vector<std::string> DefaultGlutFiles() {
    return {"libglut.so.3.12", "libglut.so.3", "libglut.so"};
}

bool LoadOpenGL(const std::string& file, std::string& error) {
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
    GlApi next = gl_api;
    if (handle == nullptr || !ResolveOpenGL(handle, next)) {
        if (handle != nullptr) dlclose(handle);
        error = "Could not load OpenGL from " + file;
        return false;
    }
    gl_api = next;
    opengl_loaded = true;
    return true;
}

bool LoadGlut(const std::vector<std::string>& files, std::string& error) {
    for (const std::string& file : files) {
        void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (handle == nullptr) continue;
        GlApi next;
        if (!ResolveGlut(handle, next)) {
            dlclose(handle);
            continue;
        }
        CopyGlut(next, gl_api);
        glut_loaded = true;
        InitGlutOnce();
        return true;
    }
    error = "Could not load Glut from " + (files.empty() ? std::string() : files.back());
    return false;
}

bool LoadDefaultLibraries(std::string& error) {
    return LoadOpenGL(kDefaultOpenGLFile, error) && LoadGlut(DefaultGlutFiles(), error);
}

bool OpenGLLoaded() {
    return opengl_loaded;
}
bool GlutLoaded() {
    return glut_loaded;
}

void ResetGlBinding() {
    gl_api = GlApi{};
    opengl_loaded = false;
    glut_loaded = false;
}

} // namespace tgl
