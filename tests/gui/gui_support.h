// Helpers of the GUI tests: a shown form of the tests' own, and answering the
// modal boxes that a call opens.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include "platform/controls.h"
#include "platform/qt/qt_access.h"

namespace gui {

// Runs `answer` on the next modal widget that is not `except` (polled every
// 10 ms, given up after 10 s so a missing box fails instead of hanging).
inline void WhenModal(std::function<void(QWidget*)> answer, QWidget* except = nullptr) {
    auto* timer = new QTimer(qApp);
    auto started = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer, except, started] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w != except && w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            answer(w);
        } else if (++*started > 1000) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal box appeared";
        }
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
