// The GL tests draw with Mesa's software renderer, whatever the machine's GPU.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/display_sanitizer.h"

int main(int argc, char** argv) {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
