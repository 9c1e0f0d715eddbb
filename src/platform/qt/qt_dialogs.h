// The dialog service of the Qt backend (installed by InstallQtBackend).
#pragma once

#include "platform/dialogs.h"

namespace tqt {

class QtDialogs : public DialogService {
  public:
    // Icon by type (none for mtCustom), the buttons of the set in the order
    // Yes, No, OK, Cancel, Abort, Retry, Ignore; Escape answers Cancel (or No)
    // when offered. Returns the modal result of the button pressed.
    int MessageBox(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                   int help_ctx) override;
    // The critical box with the error's text.
    void ErrorBox(const std::string& text) override;
    // Filter "Texto|*.txt" becomes Qt's "Texto (*.txt)"; the default extension
    // is added to a saved name without one.
    bool FileDialog(TFileDialog& dlg, bool save) override;
};

} // namespace tqt
