// An off-screen GLX context for tests that draw: a small pbuffer on the X display,
// reached through libGL's and libX11's own entry points (dlopen), so the test program
// links neither. Needs an X display (Xvfb in CI).
#pragma once

#include <string>

// True when an X display can be opened (DISPLAY names a running server).
bool XDisplayAvailable();

class OffscreenContext {
  public:
    OffscreenContext() = default;
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    // Creates a width × height RGBA (8 bits a channel) pbuffer with a 24-bit depth buffer
    // and a context for it, and makes that context current. On failure says why.
    bool Create(int width, int height, std::string& why);

  private:
    void* display_ = nullptr;
    unsigned long pbuffer_ = 0;
    void* context_ = nullptr;
};
