#pragma once
// What the benchmark programs share: prompts that answer nothing, and a main for the
// programs that draw with Qt (offscreen unless a platform is set).

#include "document/Prompts.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace fv::bench {

// Every message is answered OK and every chooser chooses nothing.
class SilentPrompts : public Prompts {
public:
    PromptAnswer message(std::string_view, std::string_view, PromptButtons) override { return PromptAnswer::Ok; }
    std::vector<std::string> chooseOpenFiles(std::string_view, const std::vector<FileFilter>&, bool) override {
        return {};
    }
    std::string chooseSavePath(std::string_view, std::string_view, const std::vector<FileFilter>&) override {
        return {};
    }
    std::string chooseFolder(std::string_view) override { return {}; }
};

// Runs the registered benchmarks inside a Qt application.
inline int runWithQt(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace fv::bench
