#pragma once
// Strings inside trace files are bytes in the instrument's code page, taken as GBK
// (ASCII-compatible). The program works in UTF-8; these convert at the record's edge and
// count field limits in GBK bytes, never splitting a two-byte character.

#include <cstddef>
#include <string>
#include <string_view>

namespace fv {

// GBK bytes to UTF-8; a byte that is not GBK becomes U+FFFD.
std::string gbkToUtf8(std::string_view gbk);
// UTF-8 to GBK; false (and `gbk` holding the part before it) at the first character that
// has no GBK form or is not valid UTF-8.
bool utf8ToGbk(std::string_view utf8, std::string& gbk);
// The GBK bytes UTF-8 text takes, or -1 when a character has no GBK form.
long gbkByteLength(std::string_view utf8);
// The longest leading part of UTF-8 text whose GBK form has at most `limit` bytes; it ends
// at a whole character and before the first character without a GBK form.
std::string_view gbkPrefix(std::string_view utf8, size_t limit);

// A zero-terminated field of at most N bytes, as UTF-8.
template <size_t N>
std::string gbkFieldText(const char (&field)[N]) {
    size_t n = 0;
    while (n < N && field[n]) ++n;
    return gbkToUtf8(std::string_view(field, n));
}

// Stores UTF-8 text in a zero-terminated field as GBK, at most `limit` bytes (and never more
// than the field holds), cut before a character that does not fit. 1 when all of it fit.
int setGbkField(char* field, size_t fieldSize, std::string_view utf8, size_t limit);
template <size_t N>
int setGbkField(char (&field)[N], std::string_view utf8, size_t limit) {
    return setGbkField(field, N, utf8, limit);
}

}  // namespace fv
