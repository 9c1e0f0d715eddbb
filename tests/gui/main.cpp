// The GUI tests run in one process with the real Qt backend on an X display
// (xvfb-run with the xcb platform: Qt's offscreen platform cannot host the
// OpenGL widget). The screen is taken at the design density, 120 ppi with one
// device pixel per design pixel, so positions and pixels of the tests are
// those of the layouts; scaled layouts are tested with
// tqt::SetDesignScaleForTesting.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/controls.h"
#include "platform/gl/gl_binding.h"
#include "platform/qt/qt_backend.h"
#include "support/display_sanitizer.h"

namespace {
void SetDefault(const char* name, const char* value) {
    if (!std::getenv(name)) setenv(name, value, 0);
}
} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Test discovery at build time has no display: list without Qt.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "test_gui needs an X display (run it under xvfb-run)\n");
        return 1;
    }
    SetDefault("QT_QPA_PLATFORM", "xcb");
    SetDefault("QT_ENABLE_HIGHDPI_SCALING", "0");
    SetDefault("QT_FONT_DPI", "120");
    SetDefault("LIBGL_ALWAYS_SOFTWARE", "1");
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        static char dir[] = "/tmp/tessaron-gui-XXXXXX";
        if (mkdtemp(dir)) setenv("XDG_RUNTIME_DIR", dir, 1);
    }

    std::string error;
    if (!tgl::LoadDefaultLibraries(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // The file dialogs of the tests are Qt's own widgets, whatever the desktop.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    InstallQtBackend(argc, argv);
    int result = RUN_ALL_TESTS();
    Application->DestroyForms();
    ShutdownQtBackend();
    return result;
}
