// The common fixture of the window tests: the eight windows created in
// start-up order with no desktop backend (so the model state is fresh), the
// headless message boxes emptied. A test takes every box it expects with
// Headless().Take(); a box left over at the end fails the test. Tests that
// write files call UseTempDir() first and work in a fresh folder. A solve passes
// no events of its own unless a test asks (tests count the passes of a run,
// and a machine that stalls must not add one).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "fem/solve.h"
#include "model/Tessaron.h"
#include "model/carregamento.h"
#include "model/condicoescontorno.h"
#include "model/geometria.h"
#include "model/materiais.h"
#include "model/opcoes.h"
#include "model/sobre.h"
#include "model/veiculotipo.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/memory.h"
#include "platform/rtl.h"
#include "support/file_faults.h"
#include "view/main.h"

class AppFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        Application->DestroyForms();
        Application->SetBackend(nullptr);
        SetDialogService(nullptr);
        Headless().Reset();
        SetDecimalSeparator('.');
        SetAvailableMemoryForTesting(nullptr);
        SetMemoryLimitForTesting(nullptr);
        SetWriteFaultForTesting("", -1, 0);
        TForm1::solve_event_interval = std::chrono::hours(24);
        CreateTessaronForms();
    }

    void TearDown() override {
        EXPECT_TRUE(Headless().boxes.empty()) << "unexpected boxes:\n" << Headless().Describe();
        DestroyTessaronForms();
        Headless().Reset();
        SetDecimalSeparator('.');
        SetAvailableMemoryForTesting(nullptr);
        SetMemoryLimitForTesting(nullptr);
        SetWriteFaultForTesting("", -1, 0);
        TForm1::solve_event_interval = EventPacer::default_interval;
        if (!temp_dir_.empty()) {
            std::error_code ec;
            std::filesystem::current_path(old_dir_, ec);
            std::filesystem::remove_all(temp_dir_, ec);
            temp_dir_.clear();
        }
    }

    // Makes a fresh empty folder the current one for the rest of the test.
    std::filesystem::path UseTempDir() {
        if (temp_dir_.empty()) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            std::string name = std::string(info->test_suite_name()) + "." + info->name();
            for (char& c : name)
                if (c == '/') c = '_';
            old_dir_ = std::filesystem::current_path();
            temp_dir_ = std::filesystem::temp_directory_path() /
                        ("tessaron-" + std::to_string(::getpid()) + "-" + name);
            std::filesystem::remove_all(temp_dir_);
            std::filesystem::create_directories(temp_dir_);
            std::filesystem::current_path(temp_dir_);
        }
        return temp_dir_;
    }

  private:
    std::filesystem::path old_dir_;
    std::filesystem::path temp_dir_;
};
