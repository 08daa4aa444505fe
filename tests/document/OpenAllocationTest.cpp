// Opening a trace allocates nothing: every trace lives in the document's slots, made once
// when the document is. Counted by replacing the global allocation functions for this binary.

#include "document/CQUARLODoc.h"
#include "support/ScriptedPrompts.h"
#include "support/SorBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// The counter is only counted while this flag is set, so allocations made by gtest and by the
// set-up stay out of the total. Relaxed ordering is enough, because the test switches the flag and
// reads the counter on one thread.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

// This replaces the global operator new for the whole test binary. The default array form goes
// through it as well. A request for zero bytes asks malloc for one, because operator new must
// return a distinct non-null pointer. A failed malloc throws std::bad_alloc, as the standard form
// does.
void* operator new(std::size_t n) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Both the unsized and the sized delete free with std::free, matching the malloc above.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace fv;
using namespace fv::test;

TEST(OpenAllocation, OpeningAndReopeningAllocateNothing) {
    TempDir dir;
    dir.enter();
    std::vector<EventSpec> events(30);
    events[0].code = "1F9999";
    for (int i = 1; i < 30; ++i) {
        // Event i lies at time i * 3000, and its four marker points start 1000 earlier, 700 apart.
        // Event 1, for example, has 2000, 2700, 3400 and 4100.
        events[size_t(i)].time = i * 3000;
        for (int k = 0; k < 4; ++k) events[size_t(i)].markers[k] = i * 3000 - 1000 + 700 * k;
    }
    SorFile f = basicFile(100000);
    f.blocks[3] = keyEventsBlock(events);
    // The extra block goes in before the file's last block.
    f.blocks.insert(f.blocks.end() - 1, userNameBlock(20001, 100, 200, -5000, {0, 100, 200}));
    const std::string path = dir.write("trace.sor", f.build());
    ScriptedPrompts prompts;
    auto doc = CQUARLODoc::create(prompts);

    // The second open gets the same file with the path wrapped in double quotes, and it must still
    // succeed.
    const std::string quoted = "\"" + path + "\"";  // the command line's form

    // The counter is reset only after every string and file has been built, so the count covers
    // the two opens alone.
    allocations = 0;
    counting = true;
    const int first = doc->openTraceFile(path);
    const int second = doc->openTraceFile(quoted);
    counting = false;
    ASSERT_EQ(first, 1);
    ASSERT_EQ(second, 1);
    // Thirty events show that the file really loaded, so the zero count is not just the result of
    // an early failure.
    EXPECT_EQ(doc->currentTrace().eventCount, 30);
    EXPECT_EQ(allocations.load(), 0);
}
