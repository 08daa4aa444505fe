// The slope searches' vote grid: its peak is the whole grid's peak, clearing takes back
// every vote, leases never share cells, and each thread searches on its own grid.

#include "analysis/AnalysisContext.h"
#include "analysis/VoteGrid.h"
#include "document/ScanCommand.h"
#include "support/FibreLine.h"
#include "synth/TraceSynth.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace fv;
using fv::test::Fibre;

namespace {

struct Vote {
    int row, col;
};

// The peak as a scan of every cell finds it: the first strictly larger count wins.
GridPeak DensePeak(const std::vector<int32_t>& cells, int rows, int cols)
{
    // Starts from cell (0,0) with its own count, so an empty grid gives {0, 0, 0} and a later cell
    // replaces the corner only with strictly more votes. In CornerTiesWithLaterCell, (0,0) and
    // (12,4) each hold one vote and the corner is kept.
    GridPeak best{0, 0, cells[0]};
    // Only the first `rows` rows are scanned, in row-major order, so a tie goes to the earlier row
    // and then to the earlier column.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (cells[size_t(r) * size_t(cols) + size_t(c)] > best.votes) best = {r, c, cells[size_t(r) * size_t(cols) + size_t(c)]};
    return best;
}

// One peak case: the votes to cast, and how many leading rows the peak search covers.
struct PeakCase {
    const char* name;
    std::vector<Vote> votes;
    int scannedRows;
};
void PrintTo(const PeakCase& c, std::ostream* os) { *os << c.name; }

class VoteGridPeak : public ::testing::TestWithParam<PeakCase> {};

TEST_P(VoteGridPeak, IsTheDenseScansPeak)
{
    const PeakCase& c = GetParam();
    constexpr int kRows = 40, kCols = 30;
    VoteGrid grid(kRows, kCols);
    // A plain array counted vote for vote alongside the grid, so DensePeak has a reference answer
    // to compare against.
    std::vector<int32_t> dense(size_t(kRows) * kCols, 0);
    for (const Vote& v : c.votes) {
        grid.vote(v.row, v.col);
        ++dense[size_t(v.row) * kCols + size_t(v.col)];
    }
    // The reference covers the same rows as grid.peak below. In RowsBeyondTheScanAreLeftOut, row
    // 39 holds two votes, but the scan stops at row 20, so (2,2) with one vote wins.
    const GridPeak want = DensePeak(dense, c.scannedRows, kCols);
    const GridPeak got = grid.peak(c.scannedRows);
    EXPECT_EQ(got.row, want.row);
    EXPECT_EQ(got.col, want.col);
    EXPECT_EQ(got.votes, want.votes);
}

// Seeded mt19937, so each case casts the same votes on every run; each vote draws its row before
// its column.
std::vector<Vote> RandomVotes(unsigned seed, int count, int rows, int cols)
{
    std::mt19937 rng(seed);
    std::vector<Vote> v;
    for (int i = 0; i < count; ++i) v.push_back({int(rng() % unsigned(rows)), int(rng() % unsigned(cols))});
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VoteGridPeak,
    ::testing::Values(PeakCase{"NoVotes", {}, 40},
                      PeakCase{"CornerCellOnly", {{0, 0}}, 40},
                      PeakCase{"TieKeepsEarlierRow", {{7, 20}, {3, 25}}, 40},
                      PeakCase{"TieKeepsEarlierColumn", {{5, 29}, {5, 2}, {5, 29}, {5, 2}}, 40},
                      PeakCase{"CornerTiesWithLaterCell", {{0, 0}, {12, 4}}, 40},
                      PeakCase{"RowsBeyondTheScanAreLeftOut", {{39, 1}, {39, 1}, {2, 2}}, 20},
                      PeakCase{"ManyRandomVotes", RandomVotes(11, 3000, 40, 30), 40},
                      PeakCase{"RandomVotesPartScan", RandomVotes(29, 500, 40, 30), 17}),
    [](const ::testing::TestParamInfo<PeakCase>& info) { return std::string(info.param.name); });

TEST(VoteGrid, ClearTakesBackEveryVote)
{
    VoteGrid grid(40, 30);
    // Two thousand random votes spread over the grid before clearing, so clear has many nonzero
    // cells to undo.
    for (const Vote& v : RandomVotes(5, 2000, 40, 30)) grid.vote(v.row, v.col);
    grid.clear();
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 30; ++c) ASSERT_EQ(grid.at(r, c), 0) << r << "," << c;
    // A cleared grid peaks like an empty one, matching DensePeak's start at (0,0) with zero votes.
    const GridPeak empty = grid.peak();
    EXPECT_EQ(empty.row, 0);
    EXPECT_EQ(empty.col, 0);
    EXPECT_EQ(empty.votes, 0);
    // A second round finds its own peak, not one left over from the first.
    grid.vote(30, 3);
    const GridPeak p = grid.peak();
    EXPECT_EQ(p.row, 30);
    EXPECT_EQ(p.col, 3);
    EXPECT_EQ(p.votes, 1);
}

TEST(VoteGridLease, ANestedLeaseGetsItsOwnEmptyGrid)
{
    VoteGrid* first = nullptr;
    {
        VoteGridLease outer;
        // Keeps the address of the first lease's grid, to check later that the same grid is handed
        // out again.
        first = &*outer;
        outer->vote(10, 10);
        // Taken while `outer` is still held, so it must get a different grid with no votes in it.
        VoteGridLease inner;
        EXPECT_NE(&*inner, &*outer);
        EXPECT_EQ(inner->peak().votes, 0);
        inner->vote(20, 20);
        // The inner lease's vote does not reach the outer grid.
        EXPECT_EQ(outer->at(20, 20), 0);
    }
    // The thread's grid comes back for the next search, emptied.
    VoteGridLease again;
    // Once both leases have ended, the next lease on this thread gets the first grid back, and the
    // vote cast at (10,10) is gone.
    EXPECT_EQ(&*again, first);
    EXPECT_EQ(again->at(10, 10), 0);
    EXPECT_EQ(again->peak().votes, 0);
}

TEST(VoteGridLease, SearchesOnSeveralThreadsGiveTheSingleThreadAnswer)
{
    const auto a = Fibre(20000, 0.002f, -10.0f, -0.20f);
    const auto b = Fibre(20000, 0.002f, -12.0f, -0.35f);
    const WindowSlopeResult wantA = WindowSlope(a.L(), a.D(), a.n(), a.n() - 1, UpperNoiseLevel());
    const WindowSlopeResult wantB = WindowSlope(b.L(), b.D(), b.n(), b.n() - 1, UpperNoiseLevel());
    // The two traces must give different answers, or a thread that read the other thread's votes
    // could still pass.
    ASSERT_NE(wantA.slope, wantB.slope);
    bool sameA = true, sameB = true;
    // Runs 20 searches and folds each result into `same`. The comparison is exact, because a
    // search run next to another thread must match the single-thread answer bit for bit.
    auto run = [](const fv::test::Trace& t, const WindowSlopeResult& want, bool& same) {
        for (int i = 0; i < 20; ++i) {
            const WindowSlopeResult r = WindowSlope(t.L(), t.D(), t.n(), t.n() - 1, UpperNoiseLevel());
            same = same && r.slope == want.slope && r.intercept == want.intercept;
        }
    };
    // std::thread copies its arguments, so std::cref avoids copying the traces, and std::ref lets
    // the thread write the caller's flag.
    std::thread ta(run, std::cref(a), std::cref(wantA), std::ref(sameA));
    std::thread tb(run, std::cref(b), std::cref(wantB), std::ref(sameB));
    // Both threads are joined before the flags are read.
    ta.join();
    tb.join();
    EXPECT_TRUE(sameA);
    EXPECT_TRUE(sameB);
}

// The grid outlives a scan: a scan after one over another trace finds the same events,
// byte for byte, as the first scan of its trace.
TEST(VoteGridLease, AScanIsTheSameAfterAnotherTracesScan)
{
    auto synth = [](const char* preset, uint64_t seed) {
        auto s = std::make_unique<TraceSlot>();
        SynthOptions o;
        o.preset = preset;
        o.seed = seed;
        synthesizeTrace(o, *s);
        return s;
    };
    auto first = synth("demo", 3);
    auto other = synth("longhaul", 1);
    // Built with the same preset and seed as `first`, so the scan input is identical.
    auto again = synth("demo", 3);
    // More than one event is required, so the byte comparison below covers several events.
    const int count = scanSlot(*first);
    ASSERT_GT(count, 1);
    // A scan over a different trace, run between the two scans of the demo trace.
    scanSlot(*other);
    ASSERT_EQ(scanSlot(*again), count);
    // Compares exactly `count` events byte for byte, along with the fitted slope and intercept.
    EXPECT_EQ(std::memcmp(first->events, again->events, sizeof(TraceEvent) * size_t(count)), 0);
    EXPECT_EQ(first->fitSlope, again->fitSlope);
    EXPECT_EQ(first->fitIntercept, again->fitIntercept);
}

}  // namespace
