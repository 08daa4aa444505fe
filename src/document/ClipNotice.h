#pragma once
// What opening tells the user about a file the records could not hold whole: what was left
// out, and whether saving the file would lose it.

#include <cstdint>
#include <string>

namespace fv {

struct ClipNotice {
    std::string caption;
    std::string text;  // empty when nothing was left out
};

ClipNotice clipNotice(uint32_t clipped, const std::string& path);

}  // namespace fv
