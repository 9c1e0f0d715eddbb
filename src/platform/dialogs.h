// Message boxes, the standard error box and the file dialogs all go through one
// replaceable service. Without a desktop backend the headless service answers:
// it records every box and answers from a script, so tests can read them.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Buttons form a set: mbOK | mbCancel.
enum TMsgDlgBtn : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
};
using TMsgDlgButtons = unsigned;

// Modal results.
enum TModalResult : int {
    mrNone = 0,
    mrOK = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
};

class TFileDialog;

class DialogService {
  public:
    virtual ~DialogService() = default;
    virtual int MessageBox(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                           int help_ctx) = 0;
    // The toolkit's standard error box, shown for an error that ends a handler.
    virtual void ErrorBox(const std::string& text) = 0;
    // Runs an open or save dialog; true and dlg.FileName set when a file was chosen.
    virtual bool FileDialog(TFileDialog& dlg, bool save) = 0;
};

// The service in use (the headless one until a backend installs its own).
DialogService& Dialogs();
void SetDialogService(DialogService* service); // nullptr: back to the headless one

int MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, int help_ctx);

// What the headless service saw.
struct BoxRecord {
    enum Kind { Message, Error, OpenFile, SaveFile } kind = Message;
    std::string text; // message text, error text, or the dialog's filter
    TMsgDlgType type = mtWarning;
    TMsgDlgButtons buttons = 0;
    int help_ctx = 0;
};

class HeadlessDialogs : public DialogService {
  public:
    int MessageBox(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                   int help_ctx) override;
    void ErrorBox(const std::string& text) override;
    bool FileDialog(TFileDialog& dlg, bool save) override;

    // Every box shown and not yet taken, oldest first.
    std::deque<BoxRecord> boxes;
    // Answers to message boxes, oldest first; mrOK when empty.
    std::deque<int> answers;
    // Answers to file dialogs: a file name, or nullopt for Cancel; Cancel when empty.
    std::deque<std::optional<std::string>> files;

    // Removes and returns the oldest box; a default record of kind Message with
    // empty text when there is none.
    BoxRecord Take();
    // Texts of every box not yet taken, for a failure message.
    std::string Describe() const;
    void Reset();
};

// The headless service (also the one in use when no backend installed one).
HeadlessDialogs& Headless();
