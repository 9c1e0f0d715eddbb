/*
 * Routes every message box, error box and file dialog through one replaceable service pointer.
 * When no service is installed, it falls back to a headless service built on first use, which
 * records each box in a queue and answers from scripted queues. SetDialogService swaps the
 * pointer, and Dialogs reads it on each call, so a swap takes effect at the next box. Take,
 * Describe and Reset work on the same queues the box methods fill.
 */
#include "platform/dialogs.h"

#include "platform/controls.h"

namespace {
// Not owned: SetDialogService stores the caller's pointer as given, so an installed service must
// outlive its use or be replaced with nullptr first.
DialogService* current = nullptr;
} // namespace

HeadlessDialogs& Headless() {
    static HeadlessDialogs headless;
    return headless;
}

DialogService& Dialogs() {
    return current ? *current : Headless();
}

void SetDialogService(DialogService* service) {
    current = service;
}

int MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, int help_ctx) {
    return Dialogs().MessageBox(msg, type, buttons, help_ctx);
}

int HeadlessDialogs::MessageBox(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                                int help_ctx) {
    // The box is recorded before any answer is taken, so it appears in `boxes` even when the
    // script has run out.
    boxes.push_back({BoxRecord::Message, text, type, buttons, help_ctx});
    // An empty script gives mrOK whatever buttons were asked for. With answers {mrNo, mrYes}, the
    // first box gets mrNo, the second mrYes and the third mrOK.
    if (answers.empty()) return mrOK;
    int a = answers.front();
    answers.pop_front();
    return a;
}

void HeadlessDialogs::ErrorBox(const std::string& text) {
    boxes.push_back({BoxRecord::Error, text, mtError, mbOK, 0});
}

bool HeadlessDialogs::FileDialog(TFileDialog& dlg, bool save) {
    // The dialog's filter is kept as the record's text, with mtCustom and zero buttons and help
    // context.
    boxes.push_back({save ? BoxRecord::SaveFile : BoxRecord::OpenFile, dlg.Filter, mtCustom, 0, 0});
    if (files.empty()) return false;
    auto answer = files.front();
    files.pop_front();
    // A queued nullopt is used up like a name and answers as Cancel, leaving dlg.FileName
    // unchanged.
    if (!answer) return false;
    dlg.FileName = *answer;
    return true;
}

BoxRecord HeadlessDialogs::Take() {
    if (boxes.empty()) return {};
    BoxRecord r = boxes.front();
    boxes.pop_front();
    return r;
}

std::string HeadlessDialogs::Describe() const {
    // Indexed by BoxRecord::Kind, so these strings must follow its order: Message, Error,
    // OpenFile, SaveFile.
    static const char* kinds[] = {"message", "error", "open dialog", "save dialog"};
    std::string out;
    for (const auto& b : boxes)
        out += std::string(kinds[b.kind]) + ": \"" + b.text + "\"\n";
    return out;
}

void HeadlessDialogs::Reset() {
    // Clearing the scripts too keeps one test's leftover answers from answering the next test's
    // boxes.
    boxes.clear();
    answers.clear();
    files.clear();
}
