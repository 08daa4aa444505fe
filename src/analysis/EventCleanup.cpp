// Clean-up of the assembled event list: markers and first losses, removal of weak or
// inconsistent steps, launch level and reflectances, the end of the fibre, sharper step
// positions, merged reflections, trimming past the end and the final values.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "analysis/AnalysisContext.h"
#include "analysis/DetectorMath.h"
#include "analysis/EventValues.h"
#include "analysis/LineFit.h"

namespace fv {

using detail::clampIndex;
using detail::Trace;
using detail::truncInt;

namespace {

bool isStep(const TraceEvent& e) { return e.type == kEventNonReflective; }
// The fibre end is a flag, not a type, so any event can carry it, a step among them.
bool isEnd(const TraceEvent& e) { return e.endFlag == kEndFlagFibreEnd; }

// Keeps the events for which `keep` holds, in order; returns the new count.
template <class Keep>
int compact(TraceEvent* events, int count, Keep keep)
{
    // kept never passes i, so an event is only copied down over one already tested. keep receives
    // kept so that it can look at e[kept - 1], the last event kept so far. The entry after the
    // last event is not moved.
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (keep(events, i, kept)) {
            if (kept != i) events[kept] = events[i];
            ++kept;
        }
    }
    return kept;
}

void clampMarkers(TraceEvent& e, int n)
{
    for (int32_t& m : e.markers) m = clampIndex(m, n);
}

}  // namespace

void AssignEventMarkers(TraceEvent* events, int count, int n, const float* level)
{
    if (count < 1 || n < 1)
        return;
    const Trace lv{level, n};
    // 1. A bound after the last event for its fit window.
    const int lastEnd = events[count - 1].endIndex;
    // Example: with n = 10000 and the last event ending at 3000, the bound is 5000. With the last
    // event ending at 9000, 11000 would reach past 9980, so the bound is max(9000, 9980) = 9980.
    events[count].pointIndex = lastEnd + 2000 >= n - 20 ? std::max(lastEnd, n - 20) : lastEnd + 2000;

    // 2. The start event.
    {
        TraceEvent& s = events[0];
        s.markers[0] = s.markers[1] = 0;
        // With a single event, events[1] is the bound entry set just above.
        const int e = s.endIndex, f = events[1].pointIndex;
        if (f == e) {
            s.markers[2] = s.markers[3] = e;
        } else if (f - e > 19) {
            // Example: e = 100 and f = 2000 give the window 103..min(1049, 503) = 503, so the
            // start event's after-window is at most about 400 points.
            s.markers[2] = e + 3;
            s.markers[3] = std::min((e + f) / 2 - 1, e + 403);
        } else {
            s.markers[2] = e;
            s.markers[3] = f;
        }
    }
    for (int i = 1; i < count; ++i) {
        TraceEvent& ev = events[i];
        // 3. Fit window before the event.
        const int g = ev.pointIndex, h = events[i - 1].endIndex;
        if (g == h) {
            ev.markers[0] = ev.markers[1] = g;
        } else if (g - h > 19) {
            // The window takes the second half of the gap and stops 3 points short of the event.
            // For a step whose gap L fits five times into the space, it stops L points short
            // instead. Example: h = 1000 and g = 3000 give 2001..2997, which the next line cuts to
            // 2597..2997.
            ev.markers[0] = (h + g) / 2 + 1;
            ev.markers[1] = isStep(ev) && 5 * ev.runGap < g - h ? g - ev.runGap : g - 3;
            if (g - ev.markers[0] - 3 > 400) ev.markers[0] = g - 403;
        } else {
            ev.markers[0] = h;
            ev.markers[1] = g;
        }
        // 4. Fit window after it.
        const int o = ev.endIndex, t = events[i + 1].pointIndex;
        if (t == o) {
            ev.markers[2] = ev.markers[3] = o;
        } else if (t - o > 19) {
            ev.markers[2] = o + 3;
            ev.markers[3] = (o + t) / 2 - 1;
        } else {
            ev.markers[2] = o;
            ev.markers[3] = t;
        }
    }
    // 5. The peak marker sits halfway up the last flat stretch of the peak.
    for (int i = 0; i < count; ++i) {
        TraceEvent& ev = events[i];
        if (ev.type == kEventEnd || ev.type == kEventReflective) {
            const int m5 = clampIndex(ev.markers[4], n);
            int q = ev.pointIndex;
            // Walks back from the peak marker to the first point more than 0.0001 dB off the
            // peak's level. Example: pointIndex 500 and peak 520 with 516..520 flat give q = 515
            // and the marker (515 + 521) / 2 = 518. A top that is flat back to the event start
            // leaves q at pointIndex.
            for (int j = m5 - 1; j >= ev.pointIndex; --j)
                if (std::fabs(lv[j] - lv[m5]) > 0.0001f) {
                    q = j;
                    break;
                }
            ev.markers[4] = (q + m5 + 1) / 2;
        } else {
            ev.markers[4] = 0;
        }
        // The bound entry and the +3 offsets can put windows past the trace, so every marker is
        // brought into 0..n-1.
        clampMarkers(ev, n);
    }
}

int DropWeakSteps(TraceEvent* events, int count)
{
    // The extreme of the difference over a run is deepened by the noise, by about the
    // threshold the run had to pass; what the loss is held against is the rest of it.
    return compact(events, count, [](TraceEvent* e, int i, int) {
        const TraceEvent& ev = e[i];
        // Example: runPeak -0.5 dB and runThreshold 0.1 dB leave 0.4, so a step needs a loss of at
        // least 0.3 dB to stay. Events that are not steps, or that carry the end flag, are always
        // kept.
        const float peak = std::max(std::fabs(ev.runPeak) - std::fabs(ev.runThreshold), 0.0f);
        return !(isStep(ev) && !isEnd(ev) && std::fabs(ev.loss) < 0.75f * peak);
    });
}

int SuppressStepAt(TraceEvent* events, int count, int p)
{
    return compact(events, count, [p](TraceEvent* e, int i, int) {
        const TraceEvent& ev = e[i];
        // Only a step goes whose span between markers 1 and 2 strictly contains p and whose loss
        // is under 0.2 dB. A larger step there stays.
        return !(isStep(ev) && !isEnd(ev) && ev.markers[1] < p && p < ev.markers[2] && std::fabs(ev.loss) < 0.2f);
    });
}

namespace {

int insertEndMark(TraceEvent* events, int count, int at, const float* distance)
{
    // The shift below needs room for the new mark and for the bound entry one place further up.
    // When that room is short, the list is returned unchanged.
    if (count >= kMaxEvents - 2)
        return count;
    int pos = count;
    // The mark goes before the first event lying past `at`, so the list stays in point order. An
    // event exactly at `at` stays ahead of it.
    for (int i = 0; i < count; ++i)
        if (events[i].pointIndex > at) {
            pos = i;
            break;
        }
    // Moves count + 1 entries up by one place, the bound entry with them.
    std::copy_backward(events + pos, events + count + 1, events + count + 2);  // keeps the bound entry
    TraceEvent& e = events[pos];
    e = TraceEvent{};
    e.type = kEventNonReflective;
    e.pointIndex = e.endIndex = at;
    e.distanceKm = distance[at];
    e.loss = e.reflectance = 0.0001f;
    for (int32_t& m : e.markers) m = at;
    e.endFlag = kEndFlagFibreEnd;
    return count + 1;
}

}  // namespace

int MarkFibreEnd(TraceEvent* events, int count, const float* level, const float* distance,
                 const AnalysisContext& ctx, float K)
{
    const int n = ctx.pointCount;
    if (n < 2)
        return count;
    const Trace lv{level, n};
    const float U = NoiseUpper(ctx), N = NoiseLower(ctx);
    const int E = clampIndex(ctx.endOfSignal, n);
    const float EOT = ctx.endThresholdDb;
    const float noise = N + endLevelOffset;

    // 1.
    for (int i = 0; i < count; ++i) events[i].endFlag = 0;

    // 2 and 3. The first real loss greater than the end threshold, first among events
    // clear of the noise, then among all.
    auto forward = [&](bool levelTest) -> int {
        // Events are searched only up to the end of signal E. The first one found becomes the end,
        // and later ones are not looked at.
        for (int i = 0; i < count && events[i].pointIndex < E; ++i) {
            const TraceEvent& ev = events[i];
            const int A = ev.markers[2] % n, C = ev.markers[3] % n;
            // With the level test, an event counts only when either end of its after-window lies
            // at least 2 dB away from the upper noise level, or when it is a reflection.
            if (levelTest && !(std::fabs(lv[A] - U) >= 2 || std::fabs(lv[C] - U) >= 2 || ev.type == kEventReflective))
                continue;
            if (i > 0 && ev.type == kEventReflective) {
                const TraceEvent& pr = events[i - 1];
                // A strong (over 45 dB), lossy reflection less than 0.3 km and 10 points after a
                // non-step event is passed over when a line from its after-window end to the next
                // event's before-window end has a slope within 20% of K. With K = -0.2 that means
                // -0.24 to -0.16 dB/km. With 20 points or fewer to fit, it stays a candidate.
                if (!isStep(pr) && ev.distanceKm - pr.distanceKm < 0.3f && ev.markers[1] - pr.markers[2] < 10 &&
                    std::fabs(ev.reflectance) > 45 && ev.loss > EOT) {
                    // A close pair of connectors: the first is no end when the fibre goes on.
                    const int to = i + 1 < count ? events[i + 1].markers[1] % n : E;
                    if (to - C > 20) {
                        const float s = FitLine(level, distance, C, to).slope;
                        if (std::fabs(s - K) < std::fabs(0.2f * K)) continue;
                    }
                }
            }
            if (ev.loss > EOT) return i;
        }
        return -1;
    };
    int end = forward(true);
    // The search is repeated without the level test only when no event passes it.
    if (end < 0) end = forward(false);
    if (end >= 0) {
        events[end].endFlag = kEndFlagFibreEnd;
        return count;
    }
    // 4. The last event whose fit window after it lies in the noise.
    for (int i = count - 1; i >= 0; --i) {
        const TraceEvent& ev = events[i];
        if (ev.pointIndex > E) continue;
        const int A = ev.markers[2] % n, C = ev.markers[3] % n;
        // noise is the lower noise level raised by endLevelOffset. A window end at point 0 is
        // ignored.
        if ((A != 0 && lv[A] < noise) || (C != 0 && lv[C] < noise)) {
            events[i].endFlag = kEndFlagFibreEnd;
            return count;
        }
    }
    // 5. The last event whose window reaches past the end of the signal, the signal
    // being in the noise there.
    for (int i = count - 1; i >= 0; --i) {
        const TraceEvent& ev = events[i];
        if (ev.pointIndex > E) continue;
        const int A = std::max(ev.markers[2] % n, ev.markers[3] % n);
        // The later after-window end must reach E, and the trace at E must lie less than 1 dB
        // above the noise bound.
        if (A != 0 && A >= E && lv[E] < noise + 1) {
            events[i].endFlag = kEndFlagFibreEnd;
            return count;
        }
    }
    // 6. A new end mark where the trace settles into the noise.
    for (int i = E / 2; i < E; ++i) {
        if (!(lv[i] < noise)) continue;
        bool above = false;
        for (int j = i; j < std::min(i + 8, E); ++j)
            if (lv[j] > lv[i]) {
                above = true;
                break;
            }
        if (!above)
            return insertEndMark(events, count, i, distance);
    }
    // 7.
    if (lv[E] < noise)
        return insertEndMark(events, count, E, distance);
    // With nothing in the noise, the list stays without an end.
    return count;
}

float usableLossThreshold(float db)
{
    return db >= 0.005f && db <= 2.0f ? db : 0.0f;
}

float usableReflectanceThreshold(float db)
{
    const float magnitude = std::fabs(db);
    // Either sign of an in-range magnitude gives the same negative threshold: 45 and -45 both give
    // -45.
    return magnitude >= 20.0f && magnitude <= 80.0f ? -magnitude : 0.0f;
}

int DropSmallSteps(TraceEvent* events, int count, const float* level, const AnalysisContext& ctx)
{
    const Trace lv{level, ctx.pointCount};
    // The trace's own loss threshold, where it has one, is the smallest step it calls an event.
    const float smallest = ctx.lossThresholdDb > 0 ? ctx.lossThresholdDb : 0.01f;
    const float U = ctx.upperNoiseLevel;
    // 161 km is one instrument range whose small steps near the noise are kept; the test
    // is an equality on the stored single-precision range.
    const bool keepNearNoise = ctx.rangeKm == 161.0f;
    return compact(events, count, [&](TraceEvent* e, int i, int) {
        const TraceEvent& ev = e[i];
        // Non-steps, and a step carrying the end flag, are always kept.
        if (!isStep(ev) || isEnd(ev)) return true;
        if (std::fabs(ev.loss) < smallest) return false;
        // Within 5 dB above the upper noise level, steps under 1.2 dB are dropped as well.
        if (!keepNearNoise && lv[ev.pointIndex] < U + 5 && std::fabs(ev.loss) < 1.2f) return false;
        return true;
    });
}

float SplitOffsetSpread(const float* level, const float* distance, int first, int last)
{
    const int n = last - first + 1;
    if (n < kWobbleMinPoints)
        return 0;
    // Running sums from the stretch's first point (distances taken from there, for
    // precision), so that each split costs two fits of constant time.
    std::vector<double> sx(static_cast<size_t>(n) + 1), sy(sx.size()), sxx(sx.size()), sxy(sx.size());
    const double x0 = distance[first];
    for (int i = 0; i < n; ++i) {
        const double x = distance[first + i] - x0, y = level[first + i];
        const size_t k = static_cast<size_t>(i);
        sx[k + 1] = sx[k] + x;
        sy[k + 1] = sy[k] + y;
        sxx[k + 1] = sxx[k] + x * x;
        sxy[k + 1] = sxy[k] + x * y;
    }
    // The fitted line over points a..b-1 (from the stretch's start) at x.
    auto lineAt = [&](int a, int b, double x) {
        const size_t ua = static_cast<size_t>(a), ub = static_cast<size_t>(b);
        const double m = b - a, Sx = sx[ub] - sx[ua], Sy = sy[ub] - sy[ua];
        const double Sxx = sxx[ub] - sxx[ua], Sxy = sxy[ub] - sxy[ua];
        const double d = m * Sxx - Sx * Sx;
        // When all the points sit at one distance, or the sums are NaN, the fitted value is the
        // mean of the points.
        if (!(d > 0)) return Sy / m;
        const double k = (m * Sxy - Sx * Sy) / d;
        return (Sy - k * Sx) / m + k * x;
    };
    // Splits step through the middle half every stride points. n = 100 gives stride 2 and 25
    // splits (25..73). n = 20 gives stride 1 and 10 splits.
    const int stride = std::max(1, n / 40);
    double sum = 0;
    int splits = 0;
    for (int s = n / 4; s < n - n / 4; s += stride) {
        // The offset is read halfway between the last point of the left part and the first point
        // of the right.
        const double x = (distance[first + s - 1] + distance[first + s]) / 2 - x0;
        const double offset = lineAt(0, s, x) - lineAt(s, n, x);
        sum += offset * offset;
        ++splits;
    }
    return splits > 0 ? static_cast<float>(std::sqrt(sum / splits)) : 0.0f;
}

int DropStepsWithinWobble(TraceEvent* events, int count, const float* level, const AnalysisContext& ctx)
{
    const int n = ctx.pointCount;
    return compact(events, count, [&](TraceEvent* e, int i, int) {
        const TraceEvent& ev = e[i];
        // The start event, non-steps and the end step are never dropped.
        if (i == 0 || !isStep(ev) || isEnd(ev)) return true;
        const int m0 = clampIndex(ev.markers[0], n), m1 = clampIndex(ev.markers[1], n);
        const int m2 = clampIndex(ev.markers[2], n), m3 = clampIndex(ev.markers[3], n);
        const float spread = std::max(SplitOffsetSpread(level, ctx.distance, m0, m1),
                                      SplitOffsetSpread(level, ctx.distance, m2, m3));
        // Example: spreads of 0.02 and 0.05 dB set the bar at 0.125 dB, so a 0.1 dB step goes.
        // When both sides are too short, both spreads are 0 and the step stays.
        return !(std::fabs(ev.loss) < kWobbleMultiple * spread);
    });
}

int DropInconsistentSteps(TraceEvent* events, int count, const AnalysisContext& ctx)
{
    if (count < 2)
        return count;
    if (ctx.moduleCode == '+' && ctx.pulseWidthNs <= 100) {
        // For the '+' module at 100 ns or less, a step directly after a kept non-step whose
        // reflectance is at most 40 dB in size goes when its loss is at most 0.00001 dB and under
        // two thirds of its run's extreme. Because the test reads e[kept - 1], a dropped step
        // never counts as the predecessor.
        count = compact(events, count, [](TraceEvent* e, int i, int kept) {
            const TraceEvent& ev = e[i];
            if (i == 0 || kept == 0 || !isStep(ev) || isEnd(ev)) return true;
            const TraceEvent& prev = e[kept - 1];
            return !(!isStep(prev) && std::fabs(prev.reflectance) <= 40 && ev.loss <= 0.00001f &&
                     std::fabs(ev.loss) < (2.0f / 3.0f) * std::fabs(ev.runPeak));
        });
    }
    // A drop of the difference with a gain, or a rise with a loss, is no step; this holds
    // for a step marked as the end too.
    return compact(events, count, [](TraceEvent* e, int i, int) {
        const TraceEvent& ev = e[i];
        // The start event is kept whatever its values, and a runPeak of exactly 0 keeps a step
        // too.
        if (i == 0 || !isStep(ev)) return true;
        return !((ev.runPeak < 0 && ev.loss < 0) || (ev.runPeak > 0 && ev.loss > 0));
    });
}

void PlaceGainSteps(TraceEvent* events, int count, const float* level, const float* distance, float K, int n)
{
    const Trace lv{level, n};
    const float dx = distance[1] - distance[0];
    for (int i = 0; i < count; ++i) {
        TraceEvent& ev = events[i];
        // Only gain steps (loss below -0.025 dB) with at least four points between markers 1 and 2
        // are moved.
        if (!isStep(ev) || !(ev.loss < -0.025f) || ev.markers[2] < ev.markers[1] + 4) continue;
        for (int j = ev.pointIndex; j <= ev.markers[2]; ++j) {
            // The step moves to the first point where two successive point-to-point slopes both
            // lie above the fibre slope K. With K = -0.2 dB/km, a slope of -0.1 already counts.
            // Markers stay put, and with no such point nothing moves.
            if ((lv[j + 1] - lv[j]) / dx > K && (lv[j + 2] - lv[j + 1]) / dx > K) {
                ev.pointIndex = clampIndex(j, n);
                ev.distanceKm = distance[ev.pointIndex];
                break;
            }
        }
    }
}

void PlaceLossSteps(TraceEvent* events, int count, const float* level, const float* det, const float* distance,
                    const AnalysisContext& ctx)
{
    const int n = ctx.pointCount;
    const Trace lv{level, n};
    const Trace dt{det, n};
    const float dx = distance[1] - distance[0];
    // c is two point spacings in km. With 1 m spacing, the thresholds 0.1c and 0.2c below are
    // 0.0002 and 0.0004.
    const float c = 2 * dx;

    auto moveTo = [&](TraceEvent& ev, int j) {
        ev.pointIndex = clampIndex(j, n);
        ev.distanceKm = distance[ev.pointIndex];
    };
    // Moves an event and its four window markers by the same amount. It then keeps the
    // before-window from starting ahead of the previous event's after-window.
    auto shiftTo = [&](int i, int j) {
        TraceEvent& ev = events[i];
        const int delta = j - ev.pointIndex;
        moveTo(ev, j);
        for (int k = 0; k < 4; ++k) ev.markers[k] = clampIndex(ev.markers[k] + delta, n);
        const int floor = i > 0 ? events[i - 1].markers[2] : 0;
        ev.markers[0] = std::max(ev.markers[0], floor);
        ev.markers[1] = std::max(ev.markers[1], floor);
    };
    auto forwardTo = [&](TraceEvent& ev, float first, float second) {
        // Moves to the first point up to marker 2 where the detrended trace falls by more than
        // `first` and then by more than `second`. With no such point the event stays, and markers
        // never move here.
        for (int j = ev.pointIndex; j <= ev.markers[2]; ++j)
            if (dt[j] - dt[j + 1] > first && dt[j + 1] - dt[j + 2] > second) {
                moveTo(ev, j);
                return;
            }
    };

    // 1.
    if (!(ctx.moduleCode == '+' && ctx.moduleVariant == 0))
        for (int i = 0; i < count; ++i)
            if (isStep(events[i]) && events[i].loss > 0.04f) forwardTo(events[i], 0.001f, 0.001f);
    // 2. A big step starts where the levelled trace leaves the band of its lead-in.
    for (int i = 0; i < count; ++i) {
        TraceEvent& ev = events[i];
        if (!isStep(ev) || !(ev.loss > 1)) continue;
        // The lead-in is the 200 points before the run. Its band is used only when it starts at or
        // after point 0 and past the previous event's after-window; otherwise the tolerance f
        // stays 1 dB.
        const int from = ev.runStart - 200;
        float f = 1;
        if (i > 0 && events[i - 1].markers[2] < from && from >= 0) {
            float lo = dt[from], hi = dt[from];
            for (int j = from; j < ev.runStart; ++j) {
                lo = std::min(lo, dt[j]);
                hi = std::max(hi, dt[j]);
            }
            // Example: a lead-in spanning 0.05 dB gives f = 0.2 dB.
            f = 4 * (hi - lo);
        }
        for (int k = ev.runStart; k < ev.runEnd; ++k)
            if (dt[k] < dt[ev.runStart] - f) {
                // The step only ever moves back. A first fall found at or after its position
                // leaves it where it is.
                if (k < ev.pointIndex) shiftTo(i, k);
                break;
            }
    }
    // 3.
    for (int i = 0; i < count; ++i)
        if (isStep(events[i]) && events[i].loss > 1) forwardTo(events[i], 0.1f * c, 0.2f * c);
    // 4. Back to where the fall on the trace itself begins.
    for (int i = 0; i < count; ++i) {
        TraceEvent& ev = events[i];
        if (!isStep(ev) || !(ev.loss > 1)) continue;
        // Steps back while the trace falls by more than 0.1c over each of the two points before.
        // It never goes past marker 0 or below point 2.
        int j = ev.pointIndex;
        while (j > ev.markers[0] && j >= 2 && lv[j - 1] - lv[j] > 0.1f * c && lv[j - 2] - lv[j - 1] > 0.1f * c) --j;
        if (j != ev.pointIndex) shiftTo(i, j);
    }
}

int MergeReflections(TraceEvent* events, int count, const float* level, const float* distance,
                     const AnalysisContext& ctx)
{
    const int n = ctx.pointCount;
    const Trace lv{level, n};
    const float dx = distance[1] - distance[0];
    // Np is the pulse in points, at least 3. Example: 100 ns at 1 m spacing gives 100 / 10 / 1 =
    // 10.
    const int Np = std::max(3, truncInt(ctx.pulseWidthNs / 10.0 / detail::metresPerPoint(dx)));
    for (int i = 1; i + 1 < count;) {
        TraceEvent& a = events[i];
        const TraceEvent& b = events[i + 1];
        // A pair merges when three things hold: the second reflection is over 25 dB stronger in
        // size, its before-window starts under Np points after the first's after-window ends, and
        // its peak level stays below the first's before-window start level plus 3 dB.
        if (a.type == kEventReflective && b.type == kEventReflective &&
            std::fabs(b.reflectance) - std::fabs(a.reflectance) > 25 && b.markers[0] - a.markers[3] < Np &&
            lv[a.markers[0]] + 3 > lv[b.markers[4]]) {
            if (isEnd(b)) a.endFlag = kEndFlagFibreEnd;
            // The first reflection takes over the second's after-window and end flag. The copy
            // moves the bound entry down with the rest.
            a.markers[2] = b.markers[2];
            a.markers[3] = b.markers[3];
            std::copy(events + i + 2, events + count + 1, events + i + 1);
            --count;
            // i is not advanced, so the merged event is tried against its new neighbour. The start
            // event at 0 is never merged.
            continue;
        }
        ++i;
    }
    return count;
}

int RelocateFibreEnd(TraceEvent* events, int count, const float* lc, const float* distance,
                     const AnalysisContext& ctx)
{
    const int n = ctx.pointCount;
    const Trace lv{lc, n};
    const int P = ctx.pulseWidthNs;
    // The second attempt differs only in a lower rise (0.5 dB) and wider limits. The reflection
    // chosen is the same in both attempts.
    for (int attempt = 0; attempt < 2; ++attempt) {
        int e = -1;
        // e is the last event carrying the end flag, or -1 for none.
        for (int i = 0; i < count; ++i)
            if (isEnd(events[i])) e = i;
        // The strongest reflection, weighed by how far it lies.
        const float weight = ctx.wavelengthNm == 1310 ? 0.28f : 0.18f;
        int b = -1;
        float best = -100;
        // Because the scan runs from the back and a new best needs a score over best + 0.01, a
        // nearly equal score keeps the later reflection. A reflection whose peak between markers 1
        // and 2 is under 3.2 dB above its start level does not compete.
        for (int i = count - 1; i >= 1; --i) {
            const TraceEvent& ev = events[i];
            if (ev.type != kEventEnd && ev.type != kEventReflective) continue;
            float peak = -100;
            for (int j = ev.markers[1]; j < ev.markers[2]; ++j) peak = std::max(peak, lv[j]);
            if (peak - lv[ev.pointIndex] < 3.2f) continue;
            // Example at 1310 nm: a peak of -20 dB at 10 km scores -20 + 2.8 = -17.2.
            const float score = peak + distance[clampIndex(ev.pointIndex, n)] * weight;
            if (score > best + 0.01f) {
                best = score;
                b = i;
            }
        }
        if (b <= 0 || isEnd(events[b]))
            continue;
        const TraceEvent& kept = events[b];
        int j = std::min(std::max(kept.markers[4], kept.pointIndex), n - 1);
        const float rise = attempt == 0 ? 3.0f : 0.5f;
        while (j < n - 1 && lv[j] >= lv[kept.pointIndex] + rise) ++j;
        float limit;
        if (attempt == 0)
            limit = P == 10 ? 0.03f : P == 20 ? 0.032f : (P == 30 || P == 50) ? 0.04f : P == 100 ? 0.045f : 0.07f;
        else  // 0.45 km at 20 ns is the instruments' own figure
            limit = P == 10 ? 0.039f : P == 20 ? 0.45f : (P == 30 || P == 50) ? 0.05f : P == 100 ? 0.055f : 0.085f;
        // Example: on the first attempt at 100 ns, a raised stretch longer than 45 m makes the
        // reflection the end. An end that already lies before the reflection is left in place.
        if (distance[j] - distance[clampIndex(kept.pointIndex, n)] > limit) {
            if (e < 0) {
                events[b].endFlag = kEndFlagFibreEnd;
            } else if (e > b) {
                events[b].endFlag = kEndFlagFibreEnd;
                events[e].endFlag = 0;
            }
            return 1;
        }
    }
    return 0;
}

int DropFaintReflections(TraceEvent* events, int count, const AnalysisContext& ctx)
{
    const float faintest = ctx.reflThresholdDb;
    // A value of 0 means the file gave no usable threshold, and every reflection stays.
    if (faintest >= 0)
        return count;
    return compact(events, count, [faintest](TraceEvent* e, int i, int) {
        const TraceEvent& ev = e[i];
        // Example: with a threshold of -60 dB, a -65 dB reflection goes and a -50 dB one stays.
        // The start event and the end are always kept.
        return i == 0 || ev.type != kEventReflective || isEnd(ev) || !(ev.reflectance < faintest);
    });
}

int EndAtTailingReflection(TraceEvent* events, int count, const float* level, const float* distance,
                           const AnalysisContext& ctx)
{
    const int n = ctx.pointCount;
    int e = -1;
    for (int i = 0; i < count; ++i)
        if (isEnd(events[i])) {
            e = i;
            break;
        }
    // The test applies only to an end that is not itself a reflection and that follows a
    // reflection other than the start event. Otherwise the first end's index is returned
    // unchanged.
    if (e < 2 || events[e].type == kEventReflective || events[e - 1].type != kEventReflective)
        return e;
    const TraceEvent& r = events[e - 1];
    // The fit starts past both the dead zone and the peak marker, which leaves out the
    // reflection's own rise.
    const int from = clampIndex(std::max(r.endIndex, r.markers[4]) + 1, n);
    const int to = clampIndex(events[e].pointIndex, n);
    if (to - from < kTailFitPoints)
        return e;
    // Steeper than fibre all the way from the reflection's dead zone to the noise, and the
    // whole fall from before the reflection is a loss the end threshold calls an end.
    const float slope = FitLine(level, distance, from, to).slope;
    const float fall = level[clampIndex(r.pointIndex, n)] - level[to];
    // Example: a fitted slope of -5 dB/km and a fall from -20 to -35 dB (15 dB), against an end
    // threshold of 3 dB, move the end onto the reflection.
    if (!(slope < -kTailFallDbPerKm && fall > ctx.endThresholdDb))
        return e;
    events[e].endFlag = 0;
    events[e - 1].endFlag = kEndFlagFibreEnd;
    return e - 1;
}

int TrimAfterEnd(TraceEvent* /*events*/, int count, int e)
{
    // No end, an end on the start event, or an end that is already last leaves the count
    // unchanged.
    if (e < 1 || e >= count - 1)
        return count;
    return e + 1;
}

int CleanUpEvents(TraceEvent* events, int count, const CleanupInputs& in)
{
    const AnalysisContext& ctx = *in.context;
    const int n = ctx.pointCount;
    const float* distance = ctx.distance;
    const float* plain = in.plainCopy;
    const float K = in.slopeK;
    // An empty function is treated as none, so each progress report below needs only one test.
    const ProgressFn* progress = in.progress && *in.progress ? in.progress : nullptr;

    AssignEventMarkers(events, count, n, plain);
    EstimateEventLosses(plain, distance, events, count, K, ctx.wavelengthNm);
    // This runs after the losses are estimated because it compares each step's loss.
    count = DropWeakSteps(events, count);
    if (progress) (*progress)(100, 90);

    // Launch level, for the start event's reflectance.
    if (count >= 1) {
        // The launch level starts as the last slope window's intercept and is replaced whenever
        // there are two or more events.
        float launch = in.lastIntercept;
        if (count >= 2) {
            int a = -1;
            for (int i = 0; i < count; ++i)
                if (events[i].markers[3] - events[i].markers[2] > 30) {
                    a = i;
                    break;
                }
            if (a >= 0) {
                // The intercept comes from a fit over the first after-window longer than 30
                // points.
                launch = FitLine(plain, distance, events[a].markers[2], events[a].markers[3]).intercept;
            } else {
                const int m3 = events[0].markers[2];
                // Otherwise the level at the start event's after-window is carried back to zero
                // distance along K. Example: -20 dB at 0.5 km with K = -0.3 gives -19.85.
                launch = plain[m3] - K * distance[m3];
                // High above the noise the lead-in is trusted with a typical fibre slope.
                if (plain[m3] > ctx.upperNoiseLevel + 5) launch = plain[m3] + 0.2f * distance[m3];
            }
        }
        events[0].level = launch;
    }
    ReflectanceInputs ri;
    ri.backscatterDb = ctx.backscatterDb;
    ri.pulseWidthNs = ctx.pulseWidthNs;
    ri.wavelengthNm = ctx.wavelengthNm;
    ri.rangeKm = ctx.rangeKm;
    ri.moduleCode = ctx.moduleCode;
    ri.variant = ReflectanceVariant::Detector;
    ComputeReflectances(plain, distance, events, count, n, ri);
    if (ctx.suppressPoint != 0)
        count = SuppressStepAt(events, count, ctx.suppressPoint);
    if (progress) (*progress)(100, 100);

    // MarkFibreEnd clears every end flag first and may insert an event, so the count is taken from
    // its return. The drops after it see the end flag and spare the end.
    count = MarkFibreEnd(events, count, plain, distance, ctx, K);
    count = DropSmallSteps(events, count, plain, ctx);
    count = DropStepsWithinWobble(events, count, plain, ctx);
    count = DropFaintReflections(events, count, ctx);
    count = DropInconsistentSteps(events, count, ctx);
    PlaceGainSteps(events, count, plain, distance, K, n);
    PlaceLossSteps(events, count, plain, in.detrended, distance, ctx);
    count = MergeReflections(events, count, plain, distance, ctx);

    // The '+' module's second tuning set ('?') is excluded.
    const bool plusModule = ctx.moduleCode == '+' && ctx.moduleVariant != '?';
    if (ctx.moduleFlag && plusModule && ctx.pulseWidthNs <= 300 && count >= 2)
        RelocateFibreEnd(events, count, in.levelCopy, distance, ctx);

    int firstEnd = -1;
    for (int i = 0; i < count; ++i)
        if (isEnd(events[i])) {
            firstEnd = i;
            break;
        }
    // The end search runs again on the cleaned list when nothing is the end, the signal was lost
    // and the pulse is 2500 ns or more.
    if (firstEnd < 0 && in.signalLost && ctx.pulseWidthNs >= 2500 && plusModule)
        count = MarkFibreEnd(events, count, plain, distance, ctx, K);
    // This gives the first end's index, or -1, which TrimAfterEnd uses to cut the list after the
    // end.
    firstEnd = EndAtTailingReflection(events, count, plain, distance, ctx);
    count = TrimAfterEnd(events, count, firstEnd);

    // A search that started at the front panel has its start event there, not on the first
    // point recorded ahead of it.
    ComputeEventValues(plain, distance, events, count, ctx.wavelengthNm,
                       ctx.searchStart > 0 ? StartDistance::AsPlaced : StartDistance::Zero);
    // Events are numbered only once the list is final.
    for (int i = 0; i < count; ++i) events[i].number = i;
    return count;
}

}  // namespace fv
