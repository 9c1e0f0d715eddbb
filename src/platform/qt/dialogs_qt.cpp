// Message boxes, the standard error box and the file dialogs on Qt. Every box
// has the caption "Tessaron" and is modal over the active window.
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/controls.h"
#include "platform/qt/binding_util.h"
#include "platform/qt/internal.h"
#include "platform/qt/qt_dialogs.h"

namespace tqt {
namespace {

const char* const kCaption = "Tessaron";

// The active modal widget comes first, so a box opened over a modal dialog stays over it;
// otherwise the active window, which can be null, leaving the box without a parent.
QWidget* Owner() {
    if (QWidget* w = QApplication::activeModalWidget()) return w;
    return QApplication::activeWindow();
}

// One row per layer button: the layer's flag, the Qt standard button that is added for it and the
// result MessageBox returns when it is clicked.
struct ButtonMap {
    TMsgDlgBtn layer;
    QMessageBox::StandardButton qt;
    int result;
};
// In the order the buttons stand in the box.
constexpr ButtonMap kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},
    {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOK},
    {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},
    {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore},
};

// mtCustom, and any value the switch does not match, gets no icon.
QMessageBox::Icon IconOf(TMsgDlgType type) {
    switch (type) {
    case mtWarning:
        return QMessageBox::Warning;
    case mtError:
        return QMessageBox::Critical;
    case mtInformation:
        return QMessageBox::Information;
    case mtConfirmation:
        return QMessageBox::Question;
    case mtCustom:
        return QMessageBox::NoIcon;
    }
    return QMessageBox::NoIcon;
}

void ShowError(const QString& text) {
    QMessageBox::critical(Owner(), kCaption, text);
}

} // namespace

int QtDialogs::MessageBox(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                          int /*help_ctx*/) {
    // With no buttons asked for, a single OK is offered so the box can still be dismissed.
    if (buttons == 0) buttons = mbOK;
    QMessageBox box(IconOf(type), kCaption, QString::fromStdString(text), QMessageBox::NoButton,
                    Owner());
    // The first button added in kButtons order becomes the default: for mbYes|mbNo that is Yes.
    QAbstractButton* first = nullptr;
    for (const ButtonMap& b : kButtons) {
        if (!(buttons & b.layer)) continue;
        QAbstractButton* added = box.addButton(b.qt);
        if (!first) first = added;
    }
    if (auto* p = qobject_cast<QPushButton*>(first)) box.setDefaultButton(p);
    // Escape and the close button: Cancel (or No) when offered, else the only answer.
    if (buttons & mbCancel)
        box.setEscapeButton(box.button(QMessageBox::Cancel));
    else if (buttons & mbNo)
        box.setEscapeButton(box.button(QMessageBox::No));
    else
        box.setEscapeButton(first);
    box.exec();
    // The clicked button, or the escape button when Escape or the close button ended the box.
    QAbstractButton* clicked = box.clickedButton();
    // For example, Escape on a Yes|No|Cancel box yields the Cancel button, which maps to mrCancel.
    for (const ButtonMap& b : kButtons)
        if (clicked && clicked == box.button(b.qt)) return b.result;
    // The answer when no known button matched.
    return (buttons & mbCancel) ? mrCancel : mrNone;
}

void QtDialogs::ErrorBox(const std::string& text) {
    QString t = QString::fromStdString(text);
    // Not inside the drawing control's paint (a modal loop there would paint
    // again): right after it.
    if (QtBackend* b = Instance(); b && b->painting_gl > 0) {
        // The text is captured by value, and the box opens from the event loop once the paint has
        // returned.
        QTimer::singleShot(0, qApp, [t] { ShowError(t); });
        return;
    }
    ShowError(t);
}

// dlg.FileName is overwritten only on an accepted choice; a cancel leaves dlg unchanged and
// returns false.
bool QtDialogs::FileDialog(TFileDialog& dlg, bool save) {
    QString dir = QString::fromStdString(dlg.InitialDir);
    QFileDialog fd(Owner(), QString::fromStdString(dlg.Title), dir);
    fd.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    fd.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QString filters = QString::fromStdString(QtNameFilters(dlg.Filter));
    // An empty filter string sets no name filters.
    if (!filters.isEmpty()) fd.setNameFilters(filters.split(";;"));
    QString ext = QString::fromStdString(dlg.DefaultExt);
    // All leading dots are stripped, so ".txt" and "..txt" both become "txt" for setDefaultSuffix.
    while (ext.startsWith('.'))
        ext.remove(0, 1);
    if (!ext.isEmpty()) fd.setDefaultSuffix(ext);
    if (!dlg.FileName.empty()) fd.selectFile(QString::fromStdString(dlg.FileName));
    if (fd.exec() != QDialog::Accepted) return false;
    QStringList files = fd.selectedFiles();
    if (files.isEmpty()) return false;
    // Only the first selected file is used.
    std::string chosen = files.front().toStdString();
    if (save) chosen = WithDefaultExt(chosen, dlg.DefaultExt);
    dlg.FileName = chosen;
    return true;
}

} // namespace tqt
