// Non-reflective steps: between reflective candidates the levelled trace is filtered by a
// running median, differenced over two windows, and a threshold state machine finds the
// runs where it drops (splices, bends) or rises (gainers).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "analysis/AnalysisContext.h"
#include "analysis/DetectorMath.h"
#include "analysis/LineFit.h"

namespace fv {

using detail::clampIndex;
using detail::truncInt;

void (*detectorDebugLine)(const char* line) = nullptr;

int SubWindowLength(float dx)
{
    if (dx < 0.00011f) return 10000;
    if (dx < 0.00013f) return 5000;
    if (dx < 0.00019f) return 4000;
    if (dx < 0.00023f) return 2500;
    if (dx < 0.0004f) return 2000;
    if (dx < 0.0006f) return 1000;
    if (dx < 0.0016f) return 500;
    return 1000;
}

int NoiseLag(float dx, const AnalysisContext& ctx)
{
    if (ctx.moduleVariant == '?')
        return dx < 0.0031f ? 16 : 4;
    if (dx < 0.00007f) return 16;
    if (dx < 0.00023f) return 8;
    if (dx < 0.012f) return 4;
    return 1;
}

namespace {

struct Row {
    double below;   // the row applies while the noise is below this
    float T;
    float metres;   // c is taken from this length
    int m;
};

// Each table's first row also takes a failed estimate (-1).
template <size_t K>
const Row& pick(const Row (&rows)[K], double g)
{
    for (const Row& r : rows)
        if (g < r.below) return r;
    return rows[K - 1];
}

constexpr double kAll = 1e300;

constexpr Row kPlusCoarse[] = {{0.01, 0.04f, 150, 10}, {0.02, 0.08f, 200, 40}, {0.04, 0.1f, 100, 40},
                               {0.06, 0.2f, 100, 40},  {0.1, 0.3f, 100, 40},   {0.2, 0.5f, 200, 40},
                               {0.5, 0.7f, 500, 40},   {kAll, 1.0f, 500, 40}};
constexpr Row kPlusFineQ[] = {{0.01, 0.04f, 150, 10}, {0.02, 0.08f, 200, 40}, {0.04, 0.1f, 100, 40},
                              {0.1, 0.3f, 100, 40},   {0.2, 0.5f, 200, 40},   {0.5, 0.7f, 500, 40},
                              {kAll, 1.0f, 500, 40}};
// Fine spacing, usual variant: short segments and long ones differ.
constexpr Row kPlusFineShort[] = {{0.04, 0.06f, 20, 40}, {0.06, 0.06f, 20, 40}, {0.1, 0.06f, 20, 40},
                                  {0.2, 0.12f, 20, 40},  {0.25, 0.15f, 20, 40}, {0.5, 0.3f, 20, 40},
                                  {0.8, 0.4f, 20, 40},   {kAll, 1.0f, 10, 40}};
constexpr Row kPlusFineLong[] = {{0.04, 0.03f, 70, 40}, {0.06, 0.04f, 70, 40}, {0.1, 0.06f, 70, 40},
                                 {0.2, 0.08f, 70, 40},  {0.25, 0.12f, 70, 40}, {0.5, 0.3f, 20, 40},
                                 {0.8, 0.4f, 20, 40},   {kAll, 1.0f, 10, 40}};
constexpr Row kOne[] = {{0.01, 0.018f, 100, 40}, {0.03, 0.02f, 100, 40}, {0.08, 0.04f, 50, 40},
                        {0.2, 0.15f, 50, 40},    {kAll, 0.3f, 50, 40}};
constexpr Row kSeven[] = {{0.004, 0.025f, 100, 40}, {0.015, 0.024f, 100, 40}, {0.03, 0.03f, 150, 40},
                          {0.08, 0.04f, 200, 40},   {0.2, 0.08f, 200, 40},    {0.5, 0.2f, 200, 40},
                          {1.0, 0.3f, 200, 40},     {kAll, 1.0f, 200, 40}};

int windowFrom(float metres, float dx)
{
    // At least one point: a window of none would leave the difference without a mean. At
    // most 10000, what 500 m give at the finest spacing an instrument uses (5 cm); a trace
    // claiming a spacing of 0 would otherwise ask for windows of billions of points.
    return std::clamp(truncInt(metres / detail::metresPerPoint(dx)), 1, 10000);
}

}  // namespace

StepThresholdResult StepThresholds(double g, float dx, float segmentMetres, const AnalysisContext& ctx)
{
    StepThresholdResult r;
    int code = ctx.moduleCode;
    // Modules without a table of their own (most makers' files) use the '+' table, the
    // instruments' main module. In bench_detector's accuracy report (three synthetic presets
    // over ten seeds and the third-party files) it matched as many events as the '1' and '7'
    // tables, with the fewest spurious ones (59, against 60 for '7' and 70 for '1', whose low
    // thresholds turn noise into steps).
    if (code != '+' && code != '1' && code != '7')
        code = ctx.fallbackModuleCode;
    const Row* row = nullptr;
    if (code == '+') {
        if (dx >= 0.007f) {
            row = &pick(kPlusCoarse, g);
            r.threshold = (g < 0.01 && ctx.pulseWidthNs >= 20000) ? 0.08f : row->T;
        } else if (ctx.moduleVariant == '?') {
            row = &pick(kPlusFineQ, g);
            r.threshold = (g < 0.01 && ctx.pulseWidthNs >= 20000) ? 0.08f : row->T;
        } else {
            row = segmentMetres <= 100 ? &pick(kPlusFineShort, g) : &pick(kPlusFineLong, g);
            r.threshold = row->T;
            r.reserve = 500.0f;
        }
    } else if (code == '1') {
        row = &pick(kOne, g);
        r.threshold = row->T;
    } else if (code == '7') {
        row = &pick(kSeven, g);
        r.threshold = row->T;
    }
    if (!row)
        return r;  // a fallback code without a table: no threshold
    r.window = windowFrom(row->metres, dx);
    r.medianHalfWidth = row->m;
    if (code == '+' && dx < 0.007f && ctx.moduleVariant != '?' && segmentMetres > 1000 && ctx.pulseWidthNs >= 5000)
        r.window = windowFrom(100, dx);
    return r;
}

void MedianFilter(const int32_t* fixed, float* out, int n, int a, int b, int m)
{
    if (m < 0 || n <= 0)
        return;
    const int a2 = std::max(a - m, 0);
    const int b2 = std::min(b + m, n - 1);
    if (b2 - a2 < 2 * m)
        return;
    // The window kept sorted: each step removes the value leaving and inserts the one
    // entering, both found by binary search.
    std::vector<int32_t> window(fixed + a2, fixed + a2 + 2 * m + 1);
    std::sort(window.begin(), window.end());
    for (int i = a2 + m; i <= b2 - m; ++i) {
        if (i > a2 + m) {
            const int32_t leaving = fixed[i - m - 1];
            const int32_t entering = fixed[i + m];
            window.erase(std::lower_bound(window.begin(), window.end(), leaving));
            window.insert(std::upper_bound(window.begin(), window.end(), entering), entering);
        }
        out[i] = static_cast<float>(window[static_cast<size_t>(m)]) / 100000.0f;
    }
    if (b + m > n - 1) {
        const int src = n - 2 - m;
        if (src >= a2 + m)
            for (int i = std::max(n - 1 - m, 0); i <= n - 1; ++i) out[i] = out[src];
    }
}

namespace {

// For each i in [from, to]: the mean of the c levels after a gap of L points past i, less
// the mean of the c levels up to i, into out[i - from]. `at` gives a level for any index.
template <class At>
void SlidingDifference(At at, int from, int to, int c, int L, float* out)
{
    double before = 0, after = 0;
    for (int j = from - c + 1; j <= from; ++j) before += at(j);
    for (int j = from + L + 1; j <= from + L + c; ++j) after += at(j);
    for (int i = from; i <= to; ++i) {
        if (i > from) {
            before += at(i) - at(i - c);
            after += at(i + L + c) - at(i + L);
        }
        out[i - from] = static_cast<float>(after / c - before / c);
    }
}

}  // namespace

void DifferenceTrace(int mode, int n, const float* x, float* D, int V, int R, int c, int L)
{
    if (c <= 0 || R < V || n <= 0)
        return;
    const bool leftWall = mode == 1 || mode == 2;
    const bool rightWall = mode == 1 || mode == 3;
    auto at = [&](int j) -> double {
        if (j < V && leftWall) return x[V];
        if (j > R && rightWall) return x[R];
        return x[clampIndex(j, n)];
    };
    SlidingDifference(at, V, R, c, L, D + V);
}

SubRuns CountSubRuns(const float* D, float t, int start, int end)
{
    SubRuns s;
    bool open = false;
    int from = 0;
    for (int i = start; i < end; ++i) {
        if (!open && D[i] < -t) {
            open = true;
            from = i;
        } else if (open && D[i] >= -t) {
            open = false;
            if (s.count < 2) {
                s.start[s.count] = from;
                s.end[s.count] = i - 1;
            }
            ++s.count;
        }
    }
    return s;
}

namespace {

float minOver(const float* D, int a, int b, int* at = nullptr)
{
    float v = D[a];
    int p = a;
    for (int i = a + 1; i <= b; ++i)
        if (D[i] < v) {
            v = D[i];
            p = i;
        }
    if (at) *at = p;
    return v;
}

float maxOver(const float* D, int a, int b, int* at = nullptr)
{
    float v = D[a];
    int p = a;
    for (int i = a + 1; i <= b; ++i)
        if (D[i] > v) {
            v = D[i];
            p = i;
        }
    if (at) *at = p;
    return v;
}

bool roomForRun(const StepRunList& runs) { return runs.count < kStepRunRoom; }

}  // namespace

void CloseFallingRun(StepRunList& runs, const float* D, float m1, int w, const StepRun& proto)
{
    if (!roomForRun(runs))
        return;
    const int start = runs.runs[runs.count].start;
    const int last = std::max(w - 1, start);
    SubRuns sub;
    if (std::fabs(m1) > 1) {
        // The sub-runs are counted over the whole run, its last point w - 1 included.
        sub = CountSubRuns(D, 3 * proto.threshold, start, last + 1);
        if (sub.count == 1)
            sub = CountSubRuns(D, 0.6f, start, last + 1);
    }
    int from = start;
    if (sub.count == 2) {
        StepRun first = proto;
        first.start = start;
        first.end = sub.end[0];
        first.extremeValue = minOver(D, start, sub.end[0]);
        runs.runs[runs.count++] = first;
        from = sub.start[1];
        if (!roomForRun(runs))
            return;
    }
    StepRun run = proto;
    run.start = from;
    run.end = last;
    run.extremeValue = minOver(D, from, last);
    runs.runs[runs.count++] = run;
}

namespace {

// A fall of the levelled trace: where its step begins and how far the trace falls over it.
struct StepFall {
    int onset;
    float drop;
};

// The falls of the levelled trace `raw` over from..to (gap H..G) that drop by more than
// `least`: steps closer than any difference window parts. h = L/2 points either side of
// each point tell how far the trace falls there (the unfiltered trace: the running median
// smooths the short level stretch between two close steps away). Where it falls by more
// than four deviations of that measure around the run (median and scaled median deviation,
// which the few steps hardly move), a step is falling; a falling stretch is parted where its
// rate sinks below half of the rates on both sides, the trace levelling off between two
// steps. A step begins h points after its fall's rate first reaches half its peak.
std::vector<StepFall> FallsOfTheTrace(const float* raw, int H, int G, int from, int to, int c, int L, float least)
{
    std::vector<StepFall> falls;
    const int h = std::max(L / 2, 1);
    const int lo = std::max(from - c, H + h), hi = std::min(to + c, G - h);
    if (hi - lo < 8 * h)
        return falls;
    std::vector<float> fall(static_cast<size_t>(hi - lo + 1));
    for (int i = lo; i <= hi; ++i) fall[static_cast<size_t>(i - lo)] = raw[i - h] - raw[i + h];
    std::vector<float> spread(fall);
    const auto middle = spread.begin() + static_cast<long>(spread.size() / 2);
    std::nth_element(spread.begin(), middle, spread.end());
    const float median = *middle;
    for (float& v : spread) v = std::fabs(v - median);
    std::nth_element(spread.begin(), middle, spread.end());
    const float falling = median + 4 * 1.4826f * *middle;
    auto rate = [&](int i) { return i >= lo && i <= hi ? fall[static_cast<size_t>(i - lo)] : 0.0f; };

    auto keep = [&](int a, int b) {
        const float drop = raw[std::max(a - h, H)] - raw[std::min(b + h, G)];
        if (!(drop > least))
            return;
        float top = 0;
        for (int j = a; j <= b; ++j) top = std::max(top, rate(j));
        int j = a;
        while (j < b && rate(j) < 0.5f * top) ++j;
        falls.push_back({std::min(j + h, b), drop});
    };
    for (int i = from; i <= to; ++i) {
        if (!(rate(i) > falling))
            continue;
        int b = i;
        while (b + 1 <= to && rate(b + 1) > falling) ++b;
        // the highest rate from each point to the stretch's end
        std::vector<float> ahead(static_cast<size_t>(b - i + 2), 0.0f);
        for (int j = b; j >= i; --j) ahead[static_cast<size_t>(j - i)] = std::max(ahead[static_cast<size_t>(j - i + 1)], rate(j));
        int a = i, peak = i;
        for (int j = i; j <= b; ++j) {
            if (rate(j) > rate(peak)) peak = j;
            const float after = ahead[static_cast<size_t>(j - i + 1)];
            if (j > peak && rate(j) < 0.5f * rate(peak) && rate(j) < 0.5f * after && rate(j) <= rate(j - 1) &&
                rate(j) <= rate(j + 1)) {
                keep(a, j);
                a = j + 1;
                peak = a;
            }
        }
        keep(a, b);
        i = b;
    }
    return falls;
}

}  // namespace

bool SplitCloseSteps(StepRunList& runs, float* D, const float* x, const float* raw, int H, int G, int start, int last,
                     const StepRun& proto)
{
    const int c = proto.window, L = proto.gap;
    if (c < 8 || last - start < 2 * c + 2 * L || G - H < 4 * c)
        return false;
    // A quarter of the window, never shorter than the pulse: steps a window apart part
    // cleanly. Its mean is noisier by the root of the ratio, and so is its threshold.
    const int cs = std::max({c / 4, L, 2});
    const float t = proto.threshold * std::sqrt(static_cast<float>(c) / static_cast<float>(cs));
    auto at = [&](int j) -> double { return x[std::clamp(j, H, G)]; };
    const int from = std::max(start, H), to = std::min(last, G);
    std::vector<float> d(static_cast<size_t>(to - from + 1));
    SlidingDifference(at, from, to, cs, L, d.data());
    // The drops of the short difference: below -t, their deepest point below -2t.
    struct Drop { int a, b; float deepest; };
    std::vector<Drop> drops;
    bool open = false;
    Drop cur{};
    for (int i = from; i <= to + 1; ++i) {
        const float v = i <= to ? d[static_cast<size_t>(i - from)] : 0.0f;
        if (!open && v < -t) {
            open = true;
            cur = {i, i, v};
        } else if (open && v < -t) {
            cur.b = i;
            cur.deepest = std::min(cur.deepest, v);
        } else if (open) {
            open = false;
            if (cur.deepest < -2 * t) drops.push_back(cur);
        }
    }
    if (drops.size() < 2) {
        const std::vector<StepFall> falls = FallsOfTheTrace(raw, H, G, from, to, c, L, 2 * t);
        if (falls.size() < 2 || runs.count + static_cast<int>(falls.size()) > kMaxStepRuns)
            return false;
        for (const StepFall& f : falls) {
            // The difference over the run: the fall's size around where it begins.
            const int a = std::max(f.onset - 1, from), b = std::min(f.onset + 1, to);
            for (int k = a; k <= b; ++k) D[k] = -f.drop;
            StepRun run = proto;
            run.start = a;
            run.end = b;
            run.extremeValue = -f.drop;
            runs.runs[runs.count++] = run;
        }
        return true;
    }
    if (runs.count + static_cast<int>(drops.size()) > kMaxStepRuns)
        return false;
    std::copy(d.begin(), d.end(), D + from);
    for (const Drop& dr : drops) {
        StepRun run = proto;
        run.start = dr.a;
        run.end = dr.b;
        run.extremeValue = dr.deepest;
        runs.runs[runs.count++] = run;
    }
    return true;
}

namespace {

// The drop check right after a reflective event: q and p as the settle phase finds them,
// and the line through the levelled trace between them.
struct TailFit {
    float m1;
    int p;
    float slope;
};
TailFit FitTail(const float* D, const float* level, const float* distance, int start, int last)
{
    TailFit f;
    f.m1 = minOver(D, start, std::max(last, start), &f.p);
    int q = f.p > start ? 0 : start;
    if (f.p > start) maxOver(D, start, f.p - 1, &q);
    q = std::max(std::min(q, f.p - 37), 0);
    f.slope = FitLine(level, distance, q, f.p).slope;
    return f;
}

}  // namespace

void DetectSteps(const float* detrendedCopy, const AnalysisContext& ctx, StepRunList& runs, int L, float* detrended,
                 const float* distance, float* D, int H, int G, const int32_t* detrendedFixed, int32_t* windowLog)
{
    const int n = ctx.pointCount;
    if (n < 2)
        return;
    H = std::max(H, 0);
    G = std::min({G, ctx.endOfSignal, n - 1});
    if (G - H < 10 || runs.count >= kMaxStepRuns)
        return;
    const float dx = distance[1];
    const int I = std::max(SubWindowLength(dx), 2 * L);
    runs.settle = 1;
    runs.state = 0;
    const int lag = NoiseLag(dx, ctx);
    const float segmentMetres = (distance[G] - distance[H]) * 1000;

    StepThresholdResult th;
    float T = 0, prevT = 0;
    StepRun proto;
    proto.gap = L;
    proto.gapStart = H;
    proto.gapEnd = G;
    bool finished = false;

    for (int V = H; V <= G && !finished; V += I) {
        int R = std::min(V + I - 1, G);
        if (G - V < 2 * I) R = G;
        // 3. Thresholds for this sub-window.
        const NoiseResult noise = NoiseEstimate(detrendedCopy, V, R, lag);
        const StepThresholdResult now = StepThresholds(noise.noise, dx, segmentMetres, ctx);
        T = now.threshold;
        if (V == H || runs.state == 0 || std::fabs(D[clampIndex(V - 1, n)]) < prevT) {
            th.window = now.window;
            th.medianHalfWidth = now.medianHalfWidth;
            th.reserve = now.reserve;
        }
        prevT = T;
        const int c = th.window, m = th.medianHalfWidth;
        proto.window = c;
        proto.threshold = T;
        proto.reserve = th.reserve;
        // 4. Log of the sub-windows.
        if (windowLog && windowLog[0] >= 0 && windowLog[0] < 200) {
            int32_t* e = windowLog + 1 + 5 * windowLog[0];
            e[0] = V;
            e[1] = R;
            e[2] = c;
            e[3] = L;
            e[4] = m;
            ++windowLog[0];
        }
        if (detectorDebugLine) {
            char line[96];
            std::snprintf(line, sizeof line, "\n\r..fThre = %f [%d--%d]", static_cast<double>(T), V, R);
            detectorDebugLine(line);
        }
        // 5.
        MedianFilter(detrendedFixed, detrended, n, V - c + 1, R + c + L, m);
        const int mode = (V == H && R == G) ? 1 : (V == H ? 2 : (R == G ? 3 : 4));
        DifferenceTrace(mode, n, detrended, D, V, R, c, L);

        int w = V;
        StepRun& open = runs.runs[std::min(runs.count, kStepRunRoom - 1)];
        // 6. Settle phase: right after a reflective event the difference still carries
        // the reflection's tail.
        if (runs.settle) {
            const float T2 = 2 * T;
            for (; w < R; ++w) {
                if (runs.state == 0) {
                    if (D[w] < -T2) {
                        runs.state = 1;
                        open.start = w;
                    } else if (D[w] > T2) {
                        runs.state = 2;
                        open.start = w;
                    } else if (std::fabs(D[w]) < T / 2) {
                        runs.settle = 0;
                        break;
                    }
                } else if (runs.state == 2) {
                    if (D[w] <= T2) {
                        runs.state = 0;
                        runs.settle = 0;
                    }
                } else if (D[w] >= -T) {
                    const TailFit f = FitTail(D, detrendedCopy, distance, open.start, w - 2);
                    if (f.slope > -2 && f.slope < 2) {
                        const bool tail = open.start - H < c &&
                                          ((f.m1 > -0.5f && std::fabs(f.slope) > 1) || (f.m1 > -0.1f && std::fabs(f.slope) > 0.5f));
                        runs.settle = 0;
                        runs.state = 0;
                        if (!tail) CloseFallingRun(runs, D, f.m1, w, proto);
                        if (runs.count >= kMaxStepRuns) finished = true;
                    } else {
                        // Too steep for a fibre: still the reflection's tail. The settle
                        // phase goes on past it rather than giving up the rest of the
                        // sub-window, which at a coarse spacing is kilometres of fibre.
                        runs.state = 0;
                        continue;
                    }
                    break;
                }
            }
        }
        if (finished)
            continue;
        // 7. Normal phase.
        for (; w < R && !finished; ++w) {
            StepRun& cur = runs.runs[std::min(runs.count, kStepRunRoom - 1)];
            if (runs.state == 0) {
                if (D[w] < -T) {
                    runs.state = 1;
                    cur.start = w;
                } else if (D[w] > T) {
                    runs.state = 2;
                    cur.start = w;
                }
            } else if (runs.state == 1) {
                if (D[w] < -T) continue;
                int p = cur.start;
                const float m1 = minOver(D, cur.start, std::max(w - 1, cur.start), &p);
                runs.state = 0;
                if ((G - p >= c || m1 <= -0.7f) && !SplitCloseSteps(runs, D, detrended, detrendedCopy, H, G, cur.start, w - 1, proto))
                    CloseFallingRun(runs, D, m1, w, proto);
            } else {
                if (D[w] > T) continue;
                const float M = maxOver(D, cur.start, std::max(w - 1, cur.start));
                runs.state = 0;
                if ((G - w >= c || M >= 0.1f) && (w - H >= 2 * (c + L) || M >= 0.15f) && roomForRun(runs)) {
                    StepRun run = proto;
                    run.start = cur.start;
                    run.end = w - 1;
                    run.extremeValue = M;
                    runs.runs[runs.count++] = run;
                }
            }
            if (runs.count >= kMaxStepRuns) finished = true;
        }
        if (R == G) break;
    }

    // 8. A run still open at the gap end.
    if (runs.state != 0 && !finished && runs.count < kStepRunRoom) {
        StepRun& cur = runs.runs[runs.count];
        const bool drop = runs.state == 1;
        int ext = cur.start;
        const float extreme = drop ? minOver(D, cur.start, G, &ext) : maxOver(D, cur.start, G, &ext);
        const int c = proto.window;
        runs.state = 0;
        if (ext < G - (c + L) || std::fabs(extreme) > 3 * std::fabs(T)) {
            if (runs.settle && drop) {
                const TailFit f = FitTail(D, detrended, distance, cur.start, G);
                if (f.slope > -14 && f.slope < 14) {
                    runs.settle = 0;
                    if (!(f.m1 > -0.5f && std::fabs(f.slope) > 1))
                        CloseFallingRun(runs, D, f.m1, G + 1, proto);
                }
            } else {
                StepRun run = proto;
                run.start = cur.start;
                run.extremePoint = ext;
                run.end = G;
                run.extremeValue = extreme > 0 ? maxOver(D, cur.start, G) : minOver(D, cur.start, G);
                runs.runs[runs.count++] = run;
            }
        }
    }
    runs.state = 0;
}

int RefineSteps(const StepRunList& runs, const float* D, const float* distance, const AnalysisContext& ctx,
                StepCandidate* out)
{
    const int n = ctx.pointCount;
    if (n < 2)
        return 0;
    const float dx = distance[1];
    int count = 0;
    for (int r = 0; r < std::min(runs.count, kStepRunRoom); ++r) {
        const StepRun& run = runs.runs[r];
        const int start = clampIndex(run.start, n);
        const int end = std::clamp(run.end, start, n - 1);
        const int L = run.gap;
        int p = start;
        int position;
        int stepEnd;
        float extreme;
        if (D[start] < 0) {
            extreme = minOver(D, start, end, &p);
            const float t = std::max(0.75f * extreme, -1.5f);
            position = p;
            for (int j = end; j > p; --j) {
                const float next = D[clampIndex(j + 1, n)];
                if (D[j] <= t && (next - D[j]) / dx <= 0.0001f) {
                    position = j;
                    break;
                }
            }
            stepEnd = extreme < -4 ? truncInt(1.5 * L + position) : position + L;
        } else {
            extreme = maxOver(D, start, end, &p);
            const float t = 0.75f * extreme;
            position = p;
            for (int j = end; j > p; --j) {
                if (D[j] >= t && D[j] - D[clampIndex(j + 1, n)] <= 0.0001f) {
                    position = j;
                    break;
                }
            }
            stepEnd = position + L;
        }
        stepEnd = std::min(stepEnd, run.gapEnd);
        if (count > 0 && out[count - 1].end >= position - 1)
            out[count - 1].end = position - 1;
        StepCandidate& s = out[count++];
        s = StepCandidate{};
        s.position = position;
        s.end = stepEnd;
        s.distanceKm = distance[position];
        s.runStart = run.start;
        s.runEnd = run.end;
        s.extremeValue = extreme;
        s.window = run.window;
        s.gap = L;
        s.threshold = run.threshold;
    }
    return count;
}

}  // namespace fv
