// Helpers of the GUI tests: a shown form of the tests' own, and answering the
// modal boxes that a call opens.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include "platform/controls.h"
#include "platform/qt/qt_access.h"

namespace gui {

// Time bounds of the tests are multiplied by this: under the sanitizers the same work
// takes several times as long, and a bound is there to catch a hang or a wrong order
// of growth, not a slow build.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kTimeScale = 5;
#else
constexpr int kTimeScale = 1;
#endif

namespace detail {

// Answers registered and still polling, and answers running now (an answer may
// itself open a box and wait in its loop). A modal widget open while neither
// exists has nobody coming to close it.
struct ModalAnswers {
    int waiting = 0;
    int running = 0;
};

inline ModalAnswers& Answers() {
    static ModalAnswers answers;
    return answers;
}

inline bool SameTest(const testing::TestInfo* test) {
    return testing::UnitTest::GetInstance()->current_test_info() == test;
}

// Closes every modal widget but `except` that is still open when no answer is
// waiting or running, and fails the test for each: a box its answer left open
// would otherwise hold the test in the box's loop until the test's time-out.
inline void CloseLeftOverModals(QWidget* except) {
    const ModalAnswers& a = Answers();
    for (int guard = 0; guard < 16 && a.waiting == 0 && a.running == 0; ++guard) {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w == except || !w->isVisible()) return;
        ADD_FAILURE() << "a modal " << w->metaObject()->className() << " (\""
                      << w->windowTitle().toStdString()
                      << "\") was still open after its answer: closed";
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
    }
}

} // namespace detail

// Runs `answer` on the next modal widget that is not `except`, polled every
// 10 ms; given up after 10 s (kTimeScale times that under the sanitizers), so a
// missing box fails instead of hanging. The
// answer must close what it answered: 2 s after it returned, any modal widget
// still open that no other answer waits for fails the test and is closed.
inline void WhenModal(std::function<void(QWidget*)> answer, QWidget* except = nullptr) {
    constexpr int kAppearMs = 10000 * kTimeScale;
    constexpr int kCloseMs = 2000;
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    QPointer<QWidget> keep(except);
    auto* timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    ++detail::Answers().waiting;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer, keep, clock, test] {
        QWidget* w = QApplication::activeModalWidget();
        bool found = w && w != keep.data() && w->isVisible();
        if (!found && clock->elapsed() < kAppearMs) return;
        timer->stop();
        timer->deleteLater();
        detail::ModalAnswers& a = detail::Answers();
        --a.waiting;
        if (!detail::SameTest(test)) return; // left over from a finished test
        if (!found) {
            ADD_FAILURE() << "no modal box appeared";
            return;
        }
        ++a.running;
        answer(w);
        --a.running;
        QTimer::singleShot(kCloseMs, qApp, [keep, test] {
            if (detail::SameTest(test)) detail::CloseLeftOverModals(keep.data());
        });
    });
    timer->start(10);
}

// Creates the form, gives it its widgets as the application would, shows it and
// waits until the window is on the screen. The form is destroyed at the end.
template <class F> class ShownForm {
  public:
    template <class... A> explicit ShownForm(A&&... args) : form(std::make_unique<F>(args...)) {
        Application->GetBackend()->FormCreated(*form);
        form->Show();
        window = tqt::WidgetOf(*form);
        if (window) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        }
    }
    ~ShownForm() {
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    F* operator->() { return form.get(); }
    F& operator*() { return *form; }
    std::unique_ptr<F> form;
    QPointer<QWidget> window;
};

template <class W = QWidget> W* Widget(const TControl& c) {
    return qobject_cast<W*>(tqt::WidgetOf(c));
}

} // namespace gui
