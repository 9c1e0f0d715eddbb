// The desktop backend of the toolkit layer on Qt 6 Widgets. This header names no
// Qt type, so the start-up code includes it without pulling Qt in:
//
//     int main(int argc, char** argv) {
//         ... bind OpenGL and GLUT, mask the floating-point exceptions ...
//         InstallQtBackend(argc, argv);   // before any window is created
//         Application->CreateForm(Form1); ...
//         Application->Run();             // returns when the main window closes
//         Application->DestroyForms();
//         ShutdownQtBackend();
//     }
//
// Geometry: the layer's places and sizes are design pixels at 120 ppi. Every
// place is multiplied by DesignScale() = logicalDotsPerInch / 120 into Qt's
// device-independent pixels (Qt multiplies by the screen's device pixel ratio in
// turn), so a control of 750 design pixels is 750 device pixels on a 120 ppi
// screen. Everything the backend reports back to the layer (mouse positions of
// the OpenGL control) is in design pixels again, the units of Width()/Height():
// on the 750-pixel plate view a click on the right edge gives X close to 750
// whatever the screen's density.
//
// A form with a menu: Height() counts a menu bar of kDesignMenuBarHeight design
// pixels, and the controls sit in the client area below it (the main window of
// 1388 x 796 has a client area of 1388 x 771). The real menu bar takes its own
// height above that client area.
#pragma once

inline constexpr int kDesignMenuBarHeight = 25;

// Sets the default OpenGL surface format (Compatibility profile, double buffer,
// 24-bit depth, 8 bits per colour channel, 4 samples), creates the QApplication
// (argc must outlive it, as Qt requires), installs the Qt backend with
// Application->SetBackend and the Qt message boxes and file dialogs with
// SetDialogService. Calling it again does nothing.
void InstallQtBackend(int& argc, char** argv);

// Detaches every control from its widget, deletes the widgets, puts the
// headless backend and dialog service back and deletes the QApplication.
// Forms may be destroyed before or after. Safe to call when not installed.
void ShutdownQtBackend();

bool QtBackendInstalled();

// Qt's device-independent pixels per design pixel (see above).
double DesignScale();
