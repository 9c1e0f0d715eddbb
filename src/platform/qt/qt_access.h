// The Qt side of the binding, for tests that drive or read the real widgets.
// Includes Qt (but no OpenGL header: the drawing control's frame comes as a
// QImage, so this header goes with platform/gl/gl_api.h in one file).
#pragma once

#include <QImage>

#include "platform/controls.h"

class QAction;
class QLabel;
class QWidget;

namespace tqt {

// The widget of a control (a form's: its top-level window); nullptr when the
// control has none.
QWidget* WidgetOf(const TControl& c);
// The client area of a form: the parent of its controls' widgets.
QWidget* ClientOf(const TForm& f);
// The label of a labelled edit.
QLabel* LabelOf(const TLabeledEdit& e);
// The action of a menu entry (a sub-menu's entry: its menu action).
QAction* ActionOf(const TMenuItem& item);
// The drawing control's last frame (QOpenGLWidget::grabFramebuffer, which
// paints it first).
QImage GrabFrame(const TOpenGLControl& c);
// Design pixels to Qt pixels for the forms created from now on and for mouse
// positions; 0 returns to the screen's density.
void SetDesignScaleForTesting(double scale);
// A colour of the layer as the backend paints it (system colours from the
// Qt palette).
QColor ColorOf(TColor c);

} // namespace tqt
