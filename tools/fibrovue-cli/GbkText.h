#pragma once
// Strings inside trace files are in the instrument's code page, taken as GBK; the CLI shows
// them through the program's own conversion.

#include "document/GbkText.h"

#include <string>

namespace fv::cli {

using fv::gbkToUtf8;
// A zero-terminated field of at most N bytes.
template <size_t N>
std::string fieldText(const char (&field)[N]) {
    return gbkFieldText(field);
}

}  // namespace fv::cli
