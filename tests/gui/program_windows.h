// The program's eight windows in a GUI test: created as at start-up, without
// the modal About window that the main window's first showing opens, and
// destroyed again.
#pragma once

#include <QCoreApplication>
#include <QEvent>

#include "model/Tessaron.h"
#include "platform/rtl.h"
#include "view/main.h"

namespace gui {

inline void CreateProgramWindows() {
    Application->DestroyForms();
    SetDecimalSeparator('.');
    CreateTessaronForms();
    Form1->OnShow = nullptr;
}

inline void DestroyProgramWindows() {
    DestroyTessaronForms();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace gui
