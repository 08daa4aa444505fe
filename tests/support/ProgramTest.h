#pragma once
// The desktop program under the offscreen platform, in a fresh working folder (so that its
// configuration file starts empty) with its recent-file list in a fresh home, and with
// scripted answers to its dialogs.

#include "app/CQUARLOApp.h"
#include "app/MainFrm.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace fv::test {

class ProgramTest : public testing::Test {
protected:
    TempDir dir, home;
    ScriptedPrompts prompts;
    std::unique_ptr<CQUARLOApp> app;

    void SetUp() override {
        dir.enter();
        ::setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
        app = std::make_unique<CQUARLOApp>(&prompts);
    }
    // Starts the program without a file and shows its window at w x h.
    void startProgram(int w = 1200, int h = 800) {
        ASSERT_TRUE(app->startUp({}, false));
        app->mainFrame().resize(w, h);
        app->mainFrame().show();
        QApplication::processEvents();
    }
};

}  // namespace fv::test
