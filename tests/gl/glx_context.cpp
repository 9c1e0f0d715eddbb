/*
 * Resolves the X11 and GLX entry points at run time with dlopen and dlsym, then uses them to check
 * for a display and to build an off-screen pbuffer context. X() fills one static table on first
 * use, and its ok flag is false if either library or any symbol is absent, so every caller checks
 * ok before calling through it. Create opens the display and installs an error handler that
 * records codes instead of exiting. It then takes the first matching frame-buffer configuration,
 * creates the pbuffer and context, makes the context current, and syncs so queued errors are seen.
 * Each member is stored as soon as it exists, so the destructor can release whatever a failed
 * Create left behind.
 */
#include "gl/glx_context.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace {

// The X and GLX entry points, looked up once.
struct XApi {
    decltype(&::XOpenDisplay) open_display = nullptr;
    decltype(&::XCloseDisplay) close_display = nullptr;
    decltype(&::XDefaultScreen) default_screen = nullptr;
    decltype(&::XFree) free = nullptr;
    decltype(&::XSetErrorHandler) set_error_handler = nullptr;
    decltype(&::XSync) sync = nullptr;
    decltype(&::glXChooseFBConfig) choose_fb_config = nullptr;
    decltype(&::glXCreatePbuffer) create_pbuffer = nullptr;
    decltype(&::glXDestroyPbuffer) destroy_pbuffer = nullptr;
    decltype(&::glXCreateNewContext) create_new_context = nullptr;
    decltype(&::glXMakeContextCurrent) make_context_current = nullptr;
    decltype(&::glXDestroyContext) destroy_context = nullptr;
    bool ok = false;
};

// A null handle yields a null slot without calling dlsym; once any lookup fails, ok stays false
// for all later ones because of the `ok &&`.
template <class F> void Get(void* handle, const char* name, F& slot, bool& ok) {
    void* address = handle != nullptr ? dlsym(handle, name) : nullptr;
    slot = reinterpret_cast<F>(address);
    ok = ok && address != nullptr;
}

// The lambda runs only once, on the first call, because the static is initialised once. The
// libraries are never closed, so the stored pointers stay valid for the whole process. RTLD_GLOBAL
// also exposes their symbols to libraries loaded later.
const XApi& X() {
    static const XApi api = [] {
        XApi a;
        void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
        void* gl = dlopen("libGL.so.1", RTLD_NOW | RTLD_GLOBAL);
        bool ok = true;
        Get(x11, "XOpenDisplay", a.open_display, ok);
        Get(x11, "XCloseDisplay", a.close_display, ok);
        Get(x11, "XDefaultScreen", a.default_screen, ok);
        Get(x11, "XFree", a.free, ok);
        Get(x11, "XSetErrorHandler", a.set_error_handler, ok);
        Get(x11, "XSync", a.sync, ok);
        Get(gl, "glXChooseFBConfig", a.choose_fb_config, ok);
        Get(gl, "glXCreatePbuffer", a.create_pbuffer, ok);
        Get(gl, "glXDestroyPbuffer", a.destroy_pbuffer, ok);
        Get(gl, "glXCreateNewContext", a.create_new_context, ok);
        Get(gl, "glXMakeContextCurrent", a.make_context_current, ok);
        Get(gl, "glXDestroyContext", a.destroy_context, ok);
        a.ok = ok;
        return a;
    }();
    return api;
}

// Xlib's default handler ends the process on any X error; keep the code instead, so a
// failing server request fails the test that made it.
int last_x_error = 0;
// Only the latest error code survives. The return value is ignored by Xlib.
int KeepXError(Display*, XErrorEvent* event) {
    last_x_error = event->error_code;
    return 0;
}

} // namespace

// An unset or empty DISPLAY is rejected before any connection attempt, and open_display(nullptr)
// connects to the server that DISPLAY names.
bool XDisplayAvailable() {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0' || !X().ok) return false;
    Display* display = X().open_display(nullptr);
    if (display == nullptr) return false;
    X().close_display(display);
    return true;
}

bool OffscreenContext::Create(int width, int height, std::string& why) {
    const XApi& x = X();
    if (!x.ok) {
        why = "libX11.so.6 or the GLX entry points of libGL.so.1 are missing";
        return false;
    }
    Display* display = x.open_display(nullptr);
    if (display == nullptr) {
        why = "cannot open the X display";
        return false;
    }
    display_ = display;
    // The handler is process-wide and stays installed after Create returns.
    x.set_error_handler(&KeepXError);
    // Cleared here so that an error left over from an earlier request cannot fail this creation.
    last_x_error = 0;
    const int config_attributes[] = {GLX_DRAWABLE_TYPE,
                                     GLX_PBUFFER_BIT,
                                     GLX_RENDER_TYPE,
                                     GLX_RGBA_BIT,
                                     GLX_RED_SIZE,
                                     8,
                                     GLX_GREEN_SIZE,
                                     8,
                                     GLX_BLUE_SIZE,
                                     8,
                                     GLX_DEPTH_SIZE,
                                     24,
                                     None};
    int count = 0;
    GLXFBConfig* configs =
        x.choose_fb_config(display, x.default_screen(display), config_attributes, &count);
    if (configs == nullptr || count == 0) {
        why = "no GLX frame-buffer configuration with a pbuffer";
        return false;
    }
    // The handle is copied out before the array holding it is released.
    const GLXFBConfig config = configs[0];
    x.free(configs);
    const int pbuffer_attributes[] = {GLX_PBUFFER_WIDTH, width, GLX_PBUFFER_HEIGHT, height, None};
    pbuffer_ = x.create_pbuffer(display, config, pbuffer_attributes);
    if (pbuffer_ == 0) {
        why = "glXCreatePbuffer failed";
        return false;
    }
    // No shared context is given, and True asks for direct rendering.
    GLXContext context = x.create_new_context(display, config, GLX_RGBA_TYPE, nullptr, True);
    if (context == nullptr) {
        why = "glXCreateNewContext failed";
        return false;
    }
    context_ = context;
    if (!x.make_context_current(display, pbuffer_, pbuffer_, context)) {
        why = "glXMakeContextCurrent failed";
        return false;
    }
    // X requests are asynchronous, so waiting for the server lets any error from the calls above
    // reach KeepXError before last_x_error is read.
    x.sync(display, False);
    if (last_x_error != 0) {
        why = "X error " + std::to_string(last_x_error) + " while creating the context";
        return false;
    }
    return true;
}

// The context is unbound before it is destroyed, and then the pbuffer is destroyed before the
// display that owns both is closed.
OffscreenContext::~OffscreenContext() {
    if (display_ == nullptr) return;
    const XApi& x = X();
    auto* display = static_cast<Display*>(display_);
    x.make_context_current(display, None, None, nullptr);
    if (context_ != nullptr) x.destroy_context(display, static_cast<GLXContext>(context_));
    if (pbuffer_ != 0) x.destroy_pbuffer(display, pbuffer_);
    x.close_display(display);
}
