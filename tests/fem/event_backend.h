// A headless backend whose ProcessMessages runs a test's action: the stand-in
// for the user events that a run lets through after each report line.
#pragma once

#include <functional>

#include "platform/controls.h"

class EventBackend : public Backend {
  public:
    std::function<void()> on_process_messages;
    int process_messages_calls = 0;

    EventBackend() { Application->SetBackend(this); }
    ~EventBackend() override { Application->SetBackend(nullptr); }

    void FormCreated(TForm&) override {}
    void ShowForm(TForm&) override {}
    void HideForm(TForm&) override {}
    void BringToFront(TForm&) override {}
    int RunModal(TForm&) override { return 0; }
    void ProcessMessages() override {
        ++process_messages_calls;
        if (on_process_messages) on_process_messages();
    }
    void Run(TForm&) override {}
    void Invalidate(TOpenGLControl&) override {}
};
