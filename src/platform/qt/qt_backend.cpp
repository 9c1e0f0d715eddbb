// Installing and removing the Qt backend, and the access for tests.
#include "platform/qt/qt_backend.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QSurfaceFormat>
#include <QTranslator>

#include "platform/qt/internal.h"
#include "platform/qt/qt_access.h"
#include "platform/qt/qt_dialogs.h"

namespace tqt {
QImage GrabGLOfPeer(Peer* p);
} // namespace tqt

namespace {

QApplication* owned_app = nullptr;
tqt::QtBackend* backend = nullptr;
tqt::QtDialogs* dialogs = nullptr;
QTranslator* translator = nullptr;

// The layouts were drawn for Windows faces ("Segoe UI" 9 pt by default, "Arial",
// "MS Sans Serif"): where those are missing, faces of about their widths stand
// in (a wider face would push captions into their neighbours), and the
// default font of the controls is such a face at 9 pt. Every font is hinted
// in full (see MakeFont).
void UseDesignFonts() {
    const QStringList stand_ins = {"Segoe UI",    "Liberation Sans", "Arimo",
                                   "Nimbus Sans", "Helvetica",       "Arial"};
    for (const char* windows_face :
         {"Segoe UI", "MS Sans Serif", "Microsoft Sans Serif", "Tahoma", "Arial"}) {
        if (QFontDatabase::hasFamily(windows_face)) continue;
        QStringList list;
        for (const QString& f : stand_ins)
            if (f != windows_face && QFontDatabase::hasFamily(f)) list << f;
        QFont::insertSubstitutions(windows_face, list);
    }
    for (const QString& f : stand_ins) {
        if (!QFontDatabase::hasFamily(f)) continue;
        QFont font(f);
        font.setPointSize(9);
        font.setHintingPreference(QFont::PreferFullHinting);
        QApplication::setFont(font);
        break;
    }
}

} // namespace

void InstallQtBackend(int& argc, char** argv) {
    if (backend) return;
    if (!QCoreApplication::instance()) {
        // Before the QApplication: every GL widget takes this format.
        QSurfaceFormat format;
        format.setRenderableType(QSurfaceFormat::OpenGL);
        format.setProfile(QSurfaceFormat::CompatibilityProfile);
        format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
        format.setDepthBufferSize(24);
        format.setRedBufferSize(8);
        format.setGreenBufferSize(8);
        format.setBlueBufferSize(8);
        format.setSamples(4);
        QSurfaceFormat::setDefaultFormat(format);
        // A whole number of device pixels per logical pixel. Qt's default
        // passes fractions through: at the layouts' 120 ppi it makes 1.25
        // device pixels of each logical pixel and reports 96 ppi, so every
        // design pixel became 0.8 of a logical pixel and was rounded twice on
        // its way to the screen (a grid's frame fell under its viewport, a
        // 16 px font came out at 16.25 px). Rounded down from 1.5, a screen of
        // 120 ppi keeps one device pixel per design pixel; the rest of a
        // screen's density is in its logical ppi, which DesignScale follows.
        QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
            Qt::HighDpiScaleFactorRoundingPolicy::RoundPreferFloor);
        owned_app = new QApplication(argc, argv);
    }
    QApplication::setApplicationName("Tessaron");
    UseDesignFonts();
    // Windows hide on close; only the main window's close ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's own texts (dialog buttons, file dialogs) in the program's language.
    translator = new QTranslator();
    if (translator->load("qtbase_pt_BR", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    backend = new tqt::QtBackend();
    dialogs = new tqt::QtDialogs();
    Application->SetBackend(backend);
    SetDialogService(dialogs);
}

void ShutdownQtBackend() {
    if (!backend) return;
    if (Application->GetBackend() == backend) Application->SetBackend(nullptr);
    if (&Dialogs() == dialogs) SetDialogService(nullptr);
    delete backend; // detaches every control and lets the widgets go
    backend = nullptr;
    delete dialogs;
    dialogs = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::removeTranslator(translator);
    delete translator;
    translator = nullptr;
    delete owned_app;
    owned_app = nullptr;
}

bool QtBackendInstalled() {
    return backend != nullptr;
}

double DesignScale() {
    return backend ? backend->scale() : 1.0;
}

namespace tqt {

QWidget* WidgetOf(const TControl& c) {
    Peer* p = backend ? backend->PeerOf(&c) : nullptr;
    return p ? p->widget() : nullptr;
}

QWidget* ClientOf(const TForm& f) {
    auto* p = backend ? dynamic_cast<FormPeerBase*>(backend->PeerOf(&f)) : nullptr;
    return p ? p->Client() : nullptr;
}

QLabel* LabelOf(const TLabeledEdit& e) {
    return backend ? LabelOfPeer(backend->PeerOf(&e)) : nullptr;
}

QAction* ActionOf(const TMenuItem& item) {
    return backend ? backend->ActionOf(item) : nullptr;
}

QImage GrabFrame(const TOpenGLControl& c) {
    return GrabGLOfPeer(backend ? backend->PeerOf(&c) : nullptr);
}

void SetDesignScaleForTesting(double scale) {
    if (backend) backend->SetScaleForTesting(scale);
}

QColor ColorOf(TColor c) {
    return ResolveColor(c);
}

} // namespace tqt
