// Included once by the main.cpp of each test program that draws on an X display.
// Under AddressSanitizer such a program does not look for leaks at exit: Qt, Mesa's
// llvmpipe, fontconfig and Xlib keep their caches to the end on purpose, and the leak
// scan itself fails while llvmpipe's threads are still up. The headless programs, which
// run the same code of ours without those libraries, keep the leak check.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options() {
    return "detect_leaks=0";
}
#endif
