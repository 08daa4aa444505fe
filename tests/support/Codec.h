#pragma once
// Reading and writing a trace file in memory, as the tests of the reader and writer do.

#include "document/TraceRecords.h"
#include "sorfile/bellcorefile.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace fv::test {

// The trace the bytes decode to; a failure to decode fails the test.
inline std::unique_ptr<TraceSlot> decoded(const std::vector<uint8_t>& bytes) {
    auto s = std::make_unique<TraceSlot>();
    EXPECT_EQ(decodeTraceFile(std::span<const uint8_t>(bytes), *s), 1);
    return s;
}

// The file the writer makes of a trace; a refusal fails the test.
inline std::vector<uint8_t> encoded(TraceSlot& s) {
    std::vector<uint8_t> out(kFileBufferSize);
    const size_t n = encodeTraceFile(out, s, 0);
    EXPECT_GT(n, 0u);
    out.resize(n);
    return out;
}

}  // namespace fv::test
