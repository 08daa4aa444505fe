// Reflective event candidates: the rises of the trace that are reflections, each with its
// start, peak and the end of its dead zone, and the smoothing between them that quiets
// the fibre sections for the step search.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "analysis/AnalysisContext.h"
#include "analysis/DetectorMath.h"
#include "analysis/LineFit.h"

namespace fv {

using detail::clampIndex;
using detail::Trace;
using detail::truncInt;

NoiseResult NoiseEstimate(const float* x, int a, int b, int lag)
{
    NoiseResult r;
    if (std::abs(a - b) < lag + 1 || lag < 0)
        return r;
    if (a > b)
        std::swap(a, b);
    double sum = 0;
    for (int i = a + lag; i <= b - lag; ++i)
        sum += std::fabs(static_cast<double>(x[i - lag]) + x[i + lag] - 2.0 * x[i]);
    r.status = 1;
    // b - a - 1 is 0 only for lag 0 over two points; keep the sum then.
    const int divisor = b - a - 1;
    r.noise = (1e-8 + sum) / (divisor != 0 ? divisor : 1);
    return r;
}

float MeanDeviation(const float* x, const float* smooth, int from, int to, int count)
{
    from = std::max(from, 0);
    to = std::min(to, count - 1);
    if (to < from)
        return 0;
    float sum = 0;  // single precision, as the instruments sum it
    for (int i = from; i <= to; ++i)
        sum += std::fabs(smooth[i] - x[i]);
    return sum / static_cast<float>(to - from + 1);
}

void SmoothRepeated(float* x, int first, int last, int passes, int width)
{
    const int half = width / 2;
    const int lo = first + width, hi = last - width;
    if (width <= 0 || lo > hi)
        return;
    // Integer micro-dB copies, so that every pass divides exactly as the instruments do.
    std::vector<int64_t> cur(static_cast<size_t>(last - first + 1)), next;
    for (int i = first; i <= last; ++i)
        cur[static_cast<size_t>(i - first)] = truncInt(static_cast<double>(x[i]) * 1000000.0);
    next = cur;
    for (int pass = 0; pass < passes; ++pass) {
        int64_t sum = 0;
        for (int j = lo - half; j <= lo + half; ++j)
            sum += cur[static_cast<size_t>(j - first)];
        for (int k = lo; k <= hi; ++k) {
            if (k > lo)
                sum += cur[static_cast<size_t>(k + half - first)] - cur[static_cast<size_t>(k - half - 1 - first)];
            next[static_cast<size_t>(k - first)] = sum / width;
        }
        std::swap(cur, next);
        next = cur;
    }
    for (int k = lo; k <= hi; ++k)
        x[k] = static_cast<float>(cur[static_cast<size_t>(k - first)] / 1000000.0);
}

float MinReflectionHeight(const float* level, const AnalysisContext& ctx, int i)
{
    // How high a rise must be depends on how near the noise it starts.
    const float N = NoiseLower(ctx);
    const int P = ctx.pulseWidthNs;
    const Trace lv{level, ctx.pointCount};
    const float c = lv[i];
    float d = 0;
    if (ctx.moduleVariant == '?') {
        if (c > N + 30) d = 0.08f;
        else if (c > N + 25) d = 0.2f;
        else if (c > N + 23) d = 0.5f;
    }
    if (c <= N + 23) {
        d = N + 21 - c;
        if (d < 0) d = 1;
        else if (d < 1.5f) d = 1.5f;
        if (c > N + 15 && i > 10 && lv[i - 5] > N + 15 && lv[i - 9] > N + 15 && d > 3.5f)
            d = 3.5f;
    }
    if (c > N + 23) {
        d = (P > 300 || ctx.rangeKm >= 40) ? 0.5f : 1.0f;
        if (P < 10) d = 1.5f;
    }
    // Short pulses without a deep fall before them need a full 3 dB.
    if (P > 100 || d >= 3)
        return std::max(d, 0.5f);
    return 3.0f;
}

namespace {

// Step 11's second look at the launch peak for long pulses: the launch reflection of a
// wide pulse has a flat top that the rise walk leaves early.
int RefindLaunchPeak(const Trace& lv, ReflectiveCandidate& first, int S)
{
    int best = first.peak;
    float top = lv[best];
    int j = std::max(S / 2, 0);
    const int to = std::min(S, lv.n - 1);
    for (; j <= to; ++j) {
        if (lv[j] > top) {
            top = lv[j];
            best = j;
        } else if (lv[j] < top - 0.2f) {
            break;
        }
    }
    first.peak = first.end = best;
    return std::min(j, lv.n - 1);
}

}  // namespace

int FindReflectiveCandidates(float* levelCopy, float* plainCopy, float* slopeWork, const float* distance,
                             ReflectiveCandidate* cand, const AnalysisContext& ctx, const ProgressFn& progress)
{
    const int n = ctx.pointCount;
    if (n < 2)
        return 0;
    const float U = ctx.upperNoiseLevel, N = ctx.lowerNoiseLevel;
    const float Nf = NoiseLower(ctx);  // for the tests of rises out of the noise
    const int P = ctx.pulseWidthNs;
    const float dx = distance[1];
    const bool variantQ = ctx.moduleVariant == '?';
    const int E = ctx.endOfSignal;

    // 1. A smoothed copy for the noise test of step 10.
    std::copy(levelCopy, levelCopy + n, plainCopy);
    SmoothRepeated(plainCopy, 0, n - 1, 5, 21);
    const int S = truncInt(P * 1.2 / static_cast<double>(dx * 10000.0f));
    if (progress)
        progress(100, 52);

    const Trace lv{levelCopy, n};
    const Trace pl{plainCopy, n};
    const float T = variantQ ? 1.15f : 2.0f;
    int count = 0;

    int C = std::clamp(ctx.searchStart, 0, n - 1);
    int k = C + 1;
    while (k < n - 1) {
        // 4. A rise must start steeply.
        if (k == C + 1 && (lv[k] - lv[C]) / dx < T) {
            C = k;
            ++k;
            continue;
        }
        // 5. Still rising.
        if (lv[k] >= lv[k - 1]) {
            ++k;
            continue;
        }
        // 6. The rise C .. k-1 has ended; how high must it be?
        float h = MinReflectionHeight(levelCopy, ctx, C);
        if ((!variantQ && P < 1000) || C < 111 || lv[k] <= N + 25) {
            if (ctx.rangeKm > 78 && P > 299 && k > 110 && lv[k] > N + 25) {
                const NoiseResult nr = NoiseEstimate(levelCopy, k - 99, k, 4);
                if (nr.status == 1 && nr.noise < 0.02) h = 0.3f;
            }
        } else {
            const NoiseResult nr = NoiseEstimate(levelCopy, C - 99, C, 4);
            if (nr.status == 1) {
                if (nr.noise < 0.02) h = 0.3f;
                else if (nr.noise < 0.06) h = 0.6f;
                else if (nr.noise < 0.08) h = 0.8f;
                else if (nr.noise < 0.11) h = 1.5f;
            }
        }
        // 7. Height of the rise; deep in the noise it is measured from the top of the
        // twenty points before it.
        float H;
        if (count >= 2 && C > cand[count - 1].start + 50 && lv[C] < Nf + 14) {
            float top = lv[C];
            for (int j = std::max(C - 19, 0); j <= C; ++j) top = std::max(top, lv[j]);
            H = lv[k - 1] - top;
        } else {
            H = lv[k - 1] - lv[C];
        }
        // 8.
        bool accept = H >= h && (C < 13 || lv[C] >= Nf + 15 || lv[C] + H >= Nf + 23.5f);
        // 9. A long, big rise starts where its slope becomes steep.
        const float D = lv[k - 1] - lv[C];
        if (accept && k - C - 1 > 3 && D > 1.51f) {
            int J = C;
            float smax = (lv[C + 1] - lv[C]) / dx;
            for (int j = C + 1; j < k - 2; ++j) {
                const float s = (lv[j + 1] - lv[j]) / dx;
                if (s > smax) {
                    smax = s;
                    J = j;
                }
            }
            if (C < J) {
                const int c0 = C;
                int newStart = c0;
                for (int q = J - 1; q >= c0; --q) {
                    const float s = (lv[q + 1] - lv[q]) / dx;
                    const bool small = (s < smax / 4 && s < 100) || (s < smax / 8 && s < 210) ||
                                       (s < smax / 10 && s < 610);
                    if (!small)
                        continue;
                    const float up = lv[q + 1] - lv[c0];
                    const float above = lv[q + 1] - N;
                    if ((up > 0.5f && above > 20) || (up > 1 && above > 15))
                        continue;
                    newStart = q + 1;
                    break;
                }
                C = newStart;
            }
        }
        // 10. Near the noise a rise must stand out of it.
        if (accept) {
            const float m = lv[C], t = lv[k - 1];
            if (m < Nf + 18 && C > 20 && t < Nf + 22 && (m <= Nf + 13 || std::fabs(t - m) <= 5)) {
                int from, to;
                if (C < 201) {
                    from = count == 0 ? std::max(C - 100, 0) : cand[count - 1].start + (C - cand[count - 1].start) / 2;
                    to = C;
                } else {
                    from = C - 100;
                    to = C - 30;
                }
                float sigma = MeanDeviation(levelCopy, plainCopy, from, to, n);
                if (lv[C] < Nf + 10) sigma = std::max(sigma, 1.0f);
                else if (lv[C] < Nf + 18) sigma = std::max(sigma, 0.5f);
                const float Z = (C >= E && t <= Nf + 18.5f) ? 6.0f : 4.0f;
                if (!(t > pl[C] + Z * sigma))
                    accept = false;
                if (accept) {
                    int ws = std::max(C - 40, 0);
                    if (count > 0 && ws - cand[count - 1].end < 25)
                        ws = std::min(cand[count - 1].end, C);
                    float g = pl[ws];
                    for (int j = ws; j <= C; ++j) g = std::min(g, pl[j]);
                    if ((variantQ && lv[C] < Nf + 13 && t < Nf + 15) || D <= 3.2f || t - g <= h)
                        accept = false;
                }
                if (accept) {
                    int width = 0;
                    for (int j = k; j < n && width < 99 && lv[j] >= t - 1.5f; ++j) ++width;
                    if (width < 17)
                        accept = false;
                }
            }
        }
        if (accept) {
            // 11.
            cand[count++] = {C, k - 1, k - 1};
            if (count >= kMaxReflectiveCandidates)
                break;
            // The second look is for the launch only: a first candidate that starts past
            // the launch pulse is a reflection further out, whose peak must stay its own.
            if (count == 1 && P > 999 && cand[0].start < S) {
                const int stop = RefindLaunchPeak(lv, cand[0], S);
                if (stop > k) {
                    C = stop;
                    k = stop + 1;
                    continue;
                }
            }
        }
        // 12.
        C = k;
        ++k;
    }

    // 13. The launch entry. A trace with no rise at all (an instrument that writes the trace
    // from the end of its launch dead zone on) still gets one: the step search runs from it.
    // A search that starts at the front panel (points recorded ahead of it are no fibre)
    // takes a rise within a pulse of the panel as the launch; the entry otherwise sits on
    // the panel.
    const int launch = std::clamp(ctx.searchStart, 0, n - 1);
    const int launchReach = launch > 0 ? std::max(S, 1) : 0;
    if (count == 0 || cand[0].start < launch || cand[0].start > launch + launchReach) {
        std::copy_backward(cand, cand + count, cand + count + 1);
        cand[0] = {launch, launch, launch};
        ++count;
    }

    // 14. Echoes inside a pulse width after a strong reflection belong to it.
    const double echoKm = P * 1.5 / 10000;
    int kept = 0;
    for (int i = 0; i < count;) {
        ReflectiveCandidate g = cand[i++];
        if (std::fabs(lv[g.peak] - lv[g.start]) > 3.5f) {
            while (i < count && distance[clampIndex(cand[i].start, n)] - distance[clampIndex(g.start, n)] < echoKm) {
                const ReflectiveCandidate& e = cand[i];
                const float w = std::fabs(lv[e.peak] - lv[e.start]);
                const float limit = lv[e.start] <= U + 20 ? 1.0f : 0.5f;
                if (w >= limit)
                    break;
                if (lv[e.peak] > lv[g.peak])
                    g.peak = e.peak;
                ++i;
            }
        }
        cand[kept++] = g;
    }
    count = kept;

    // 15. Unsmoothed levels for the later stages; quiet fibre between the candidates.
    std::copy(levelCopy, levelCopy + n, plainCopy);
    cand[count] = {n - 1, n - 1, n - 1};
    SmoothBetweenCandidates(levelCopy, distance, 0, n - 1, slopeWork, 5, cand, count + 1);
    cand[count].start = E;
    return count;
}

void SmoothBetweenCandidates(float* x, const float* distance, int first, int last, float* slopeOut, int passes,
                             const ReflectiveCandidate* cand, int count)
{
    if (last - first < 1)
        return;
    const float dx = distance[first + 1] - distance[first];
    const int hw = dx < 0.00023f ? 8 : (dx < 0.007f ? 4 : 2);
    const int width = 2 * hw + 1;
    std::vector<float> prev;
    for (int i = 0; i + 1 < count; ++i) {
        const ReflectiveCandidate& a = cand[i];
        const ReflectiveCandidate& b = cand[i + 1];
        if (b.start - hw < first || a.end + hw > last)
            continue;
        const int s = std::max(a.end + hw, first) + hw;
        const int t = std::min(b.start - hw - 1, last);
        if (t - s < width)
            continue;
        // The window of every smoothed point stays within [s - hw, t + hw], inside the gap.
        for (int pass = 0; pass < passes; ++pass) {
            prev.assign(x + (s - hw), x + (t + hw + 1));
            double sum = 0;
            for (int j = 0; j < width; ++j) sum += prev[static_cast<size_t>(j)];
            for (int k = s; k <= t; ++k) {
                if (k > s)
                    sum += prev[static_cast<size_t>(k + hw - (s - hw))] - prev[static_cast<size_t>(k - hw - 1 - (s - hw))];
                x[k] = static_cast<float>(sum / width);
            }
        }
        for (int k = s; k < t; ++k) {
            const float span = distance[k + 1] - distance[k];
            slopeOut[k] = span != 0 ? (x[k + 1] - x[k]) / span : 0.0f;
        }
    }
}

void FindCandidateEnds(const float* levelCopy, const float* distance, ReflectiveCandidate* cand, int count,
                       const float* plainCopy, const AnalysisContext& ctx)
{
    const int n = ctx.pointCount;
    if (n < 2)
        return;
    const float U = ctx.upperNoiseLevel, N = ctx.lowerNoiseLevel;
    const int P = ctx.pulseWidthNs;
    const float dx = distance[1];
    const int E = ctx.endOfSignal;
    const Trace lv{levelCopy, n};
    const Trace pl{plainCopy, n};

    // Half the pulse width in points. A data spacing below 1000 would divide by zero: it
    // counts as 1000 (one unit), which only makes the window wider.
    const int64_t spacingUnits = std::max<int64_t>(ctx.dataSpacing / 1000, 1);
    const int r = static_cast<int>(std::min<int64_t>(std::max(P, 30) * int64_t{50} / spacingUnits, n));
    // The search windows are held to 2000 points (R) and 2000 (the fit span): real traces
    // stay well below, and a trace with an absurd spacing or pulse cannot make each step of
    // the walk cost the whole trace.
    int R = std::min(std::max(r, 5), 2000);
    if (dx > 0.003f) R *= 2;
    const bool longFibre = distance[n - 1] >= 14;
    const bool fineDx = distance[std::min(10, n - 1)] >= 0.007f;
    const int fineSpan = std::clamp(truncInt(2.0 * truncInt(0.003 / dx)), 0, std::min(n, 2000));

    for (int i = 0; i < count; ++i) {
        ReflectiveCandidate& c = cand[i];
        const ReflectiveCandidate& next = cand[i + 1];
        const int nextStart = std::clamp(next.start, 0, n);
        // a. Past the end of the signal the dead zone lasts until the trace is in the noise.
        if (c.start >= E) {
            const int limit = i + 1 == count ? n - 1 : std::min(n - 1, nextStart);
            int j = c.peak + 1;
            while (j < limit && !(pl[j] < NoiseLower(ctx) + 9)) ++j;
            c.end = std::min(j, n - 1);
            continue;
        }
        // b.
        int q = std::max(truncInt(c.start + P * 1.5 / 10 / detail::metresPerPoint(dx)), c.peak + 1);
        q = std::min(q, nextStart);
        const float rise = lv[c.peak] - lv[c.start];
        const bool doubled = i > 0 && P >= 30 && P <= 300 && dx < 0.0007f && rise > 8;
        const float margin = (i == 0 && P >= 2500) ? 0.2f : 0.5f;
        int end = q;
        for (;; ++q) {
            if (q >= nextStart || q + 19 > n - 1) {
                end = q;
                break;
            }
            // c. Still on the peak.
            if (lv[q] > lv[c.peak] - margin && (q - c.peak < 4 * R || r < c.start || P < 300 || longFibre))
                continue;
            // d.
            const int span = fineDx ? 22 : fineSpan;
            const LineFitResult f1 = FitLine(levelCopy, distance, q, std::min(fineDx ? q + 12 : q + span, n - 1));
            const LineFitResult f2 = FitLine(plainCopy, distance, q, std::min(q + span, n - 1));
            // e.
            int w = R;
            if (lv[q] > N + 30 && R > 35) w = 35;
            else if (lv[q] > N + 24 && R > 50) w = 50;
            if (std::fabs(lv[q] - U) < 12) w = 2 * R;
            if (doubled) w *= 2;
            // f.
            float lo = lv[q], hi = lv[q];
            for (int j = q; j <= std::min(q + w, n - 1); ++j) {
                lo = std::min(lo, lv[j]);
                hi = std::max(hi, lv[j]);
            }
            if (i > 0 && rise > 10)
                w = std::max(w, truncInt(P / 10.0 / detail::metresPerPoint(dx) * 3));
            w = std::min(w, n);
            // g.
            const float above = lv[q] - U;
            float f = above <= 9 ? 0.8f : (above <= 22 ? 0.3f : (above <= 33 ? 0.2f : 0.1f));
            if (doubled) {
                if (std::fabs(f1.slope) > 5 || std::fabs(f2.slope) > 5)
                    continue;
                f /= 2;
            }
            // h.
            const float d1 = std::fabs(lv[q + w / 2] - lv[q + w]);
            const float d2 = std::fabs(lv[q] - lv[q + w]);
            bool done = false;
            if (std::fabs(f1.slope) < 0.5f && std::fabs(f2.slope) < 0.5f) done = true;
            else if (hi - lo >= f) done = false;
            else if (d1 * 1.1f > d2 || std::fabs(d2 - d1) < f / 2) done = true;
            if (done) {
                end = std::min(q + w, nextStart - 1);
                break;
            }
        }
        c.end = std::clamp(end, 0, n - 1);
    }
}

int MergeCandidates(ReflectiveCandidate* cand, int count, const float* levelCopy, const float* distance,
                    const float* plainCopy, const AnalysisContext& ctx)
{
    const int n = ctx.pointCount;
    if (n < 2 || count <= 0)
        return count;
    const float U = NoiseUpper(ctx);  // the level a clipped noise sits on
    const Trace lv{levelCopy, n};
    const Trace pl{plainCopy, n};
    auto km = [&](int p) { return distance[clampIndex(p, n)]; };

    // 1. Two reflections at the start closer than 1.5 m are one.
    if (count >= 2 && km(cand[1].start) - km(cand[0].start) < 0.00151f) {
        if (pl[cand[1].peak] > pl[cand[0].peak]) cand[0].peak = cand[1].peak;
        cand[0].end = cand[1].end;
        std::copy(cand + 2, cand + count, cand + 1);
        --count;
    }

    // 2. Echoes in the noise: a weak rise sitting on the noise level after a stronger one.
    int kept = 1;
    for (int j = 1; j < count; ++j) {
        const ReflectiveCandidate& e = cand[j];
        ReflectiveCandidate& prev = cand[kept - 1];
        bool echo = false;
        if (e.start < ctx.endOfSignal && std::fabs(pl[e.start] - U) <= 0.1f && std::fabs(pl[prev.end] - U) <= 0.1f &&
            pl[e.peak] < pl[prev.peak] - 2 && pl[e.peak] - pl[e.end] < 5) {
            echo = true;
            for (int p = prev.end; p <= e.start; ++p)
                if (std::fabs(pl[p] - U) > 0.1f) {
                    echo = false;
                    break;
                }
        }
        if (echo)
            prev.end = e.end;
        else
            cand[kept++] = e;
    }
    count = kept;

    // 3. Everything within the launch's dead zone belongs to the launch.
    const double zoneKm = ctx.pulseWidthNs * 1.2 / 10000;
    kept = 1;
    for (int j = 1; j < count; ++j) {
        ReflectiveCandidate& last = cand[kept - 1];
        if (km(cand[j].start) - km(cand[0].start) < zoneKm) {
            if (lv[cand[j].peak] > lv[last.peak]) last.peak = cand[j].peak;
            last.end = cand[j].end;
        } else {
            cand[kept++] = cand[j];
        }
    }
    return kept;
}

}  // namespace fv
