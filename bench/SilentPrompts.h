#pragma once
// Prompts for the benchmarks: every message is answered OK and every chooser chooses nothing.

#include "document/Prompts.h"

#include <string>
#include <vector>

namespace fv::bench {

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

}  // namespace fv::bench
