// The executable: the program's start-up on the Qt desktop backend.
#include "model/Tessaron.h"
#include "platform/qt/qt_backend.h"

int main(int argc, char** argv) {
    // The backend sets the default OpenGL surface format before it creates
    // the QApplication; both happen after the graphics libraries are bound.
    const int status = RunTessaron([&] { InstallQtBackend(argc, argv); });
    ShutdownQtBackend();
    return status;
}
