#pragma once
// Readable names for parameterised cases: a text made fit for a test name.

#include <cctype>
#include <string>
#include <string_view>

namespace fv::test {

// Letters and digits kept, every run of anything else one underscore; "none" for nothing.
inline std::string caseName(std::string_view text) {
    std::string name;
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
        else if (name.empty() || name.back() != '_') name += '_';
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    if (!name.empty() && name.front() == '_') name.erase(0, 1);
    return name.empty() ? "none" : name;
}

}  // namespace fv::test
