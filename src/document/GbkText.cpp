/*
 * Converts text between the GBK bytes of trace-file fields and the program's UTF-8 through iconv.
 * Each direction has one thread-local converter that is opened once and reset before every
 * conversion. ASCII-only input bypasses iconv entirely. gbkPrefix measures each UTF-8 character's
 * GBK size alone to find how much text fits a byte limit, and setGbkField uses it to write a
 * zero-padded field.
 */
#include "document/GbkText.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>

namespace fv {
namespace {

// One converter per direction and thread, opened on first use and kept.
class Converter {
public:
    // iconv_open returns iconv_t(-1) on failure; ok() tests for that and the destructor only
    // closes an open descriptor.
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != iconv_t(-1); }
    // Calling iconv with null buffers returns the descriptor to its initial state after an earlier
    // failure.
    void reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }
    // Converts as much as it can; returns false at the first input it cannot convert,
    // leaving `in` there.
    bool convert(std::string_view& in, std::string& out) {
        char* src = const_cast<char*>(in.data());
        size_t left = in.size();
        bool good = true;
        while (left > 0) {
            char buf[256];
            char* dst = buf;
            size_t room = sizeof buf;
            const size_t r = iconv(cd_, &src, &left, &dst, &room);
            out.append(buf, size_t(dst - buf));
            // E2BIG only means the 256-byte buffer filled; its output has been appended, so the
            // loop continues. Any other error stops at the offending input.
            if (r == size_t(-1) && errno != E2BIG) {
                good = false;
                break;
            }
        }
        in = std::string_view(src, left);
        return good;
    }

private:
    iconv_t cd_;
};

// thread_local gives each thread its own descriptor, because iconv state cannot be shared between
// concurrent conversions.
Converter& toUtf8() {
    thread_local Converter c("UTF-8", "GBK");
    return c;
}
Converter& toGbk() {
    thread_local Converter c("GBK", "UTF-8");
    return c;
}

// ASCII bytes are identical in GBK and UTF-8, so such text is copied unchanged.
bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return uint8_t(c) < 0x80; });
}

// Bytes of the UTF-8 sequence that starts with `lead`; 1 for a stray byte.
size_t utf8SequenceLength(uint8_t lead) {
    // A continuation byte (0x80 to 0xBF) at a lead position counts as one byte so the scan still
    // advances.
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

}  // namespace

std::string gbkToUtf8(std::string_view gbk) {
    if (isAscii(gbk)) return std::string(gbk);
    Converter& c = toUtf8();
    if (!c.ok()) return std::string(gbk);
    std::string out;
    c.reset();
    // Each failure appends the converted part, one replacement character, and drops one byte, so
    // the loop always ends; a lead byte cut off at the end is replaced too.
    while (!c.convert(gbk, out)) {
        out += "\xEF\xBF\xBD";  // a byte that is not GBK
        gbk.remove_prefix(1);
        c.reset();
    }
    return out;
}

bool utf8ToGbk(std::string_view utf8, std::string& gbk) {
    gbk.clear();
    if (isAscii(utf8)) {
        gbk.assign(utf8);
        return true;
    }
    Converter& c = toGbk();
    if (!c.ok()) return false;
    c.reset();
    return c.convert(utf8, gbk);
}

long gbkByteLength(std::string_view utf8) {
    std::string gbk;
    return utf8ToGbk(utf8, gbk) ? long(gbk.size()) : -1;
}

std::string_view gbkPrefix(std::string_view utf8, size_t limit) {
    size_t bytes = 0;
    size_t pos = 0;
    std::string one;
    while (pos < utf8.size()) {
        // Clamped so a sequence truncated at the end of the text is not read past its end.
        const size_t len = std::min(utf8SequenceLength(uint8_t(utf8[pos])), utf8.size() - pos);
        // Each character is converted on its own to count its GBK bytes: with limit 5, "ab中文"
        // costs 1, 1, 2 and then 2 more, so the prefix is "ab中".
        const long n = gbkByteLength(utf8.substr(pos, len));
        if (n < 0 || bytes + size_t(n) > limit) break;
        bytes += size_t(n);
        pos += len;
    }
    return utf8.substr(0, pos);
}

int setGbkField(char* field, size_t fieldSize, std::string_view utf8, size_t limit) {
    if (fieldSize == 0) return 0;
    // One byte is always kept for the terminator.
    limit = std::min(limit, fieldSize - 1);
    const std::string_view kept = gbkPrefix(utf8, limit);
    std::string gbk;
    utf8ToGbk(kept, gbk);
    // Zeroing the whole field terminates the text and pads the rest of the field.
    std::memset(field, 0, fieldSize);
    std::memcpy(field, gbk.data(), gbk.size());
    // 1 only when no character was cut, either for length or for lacking a GBK form.
    return kept.size() == utf8.size() ? 1 : 0;
}

}  // namespace fv
