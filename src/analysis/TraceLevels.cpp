// Why levelling: the detector's rules are written in absolute levels (the noise at -56.5 and
// -48.5 dB, "below -43.5 dB a small step is noise", "a rise from the noise must reach -33 dB",
// "below -41.5 dB the fibre has ended"). They hold for traces whose launch sits near -10 dB
// with the noise some 40 dB lower. Other instruments put the same fibre anywhere between 0
// and -50 dB and their noise anywhere between -30 and -70 dB, often only 10 to 20 dB below
// the launch. One shift of the whole trace cannot serve both kinds of rule: lifting an
// -48 dB trace to -10 dB makes its small steps visible but lifts its noise above the
// end-of-fibre line. So two measurements steer two things:
//  - the launch level moves the whole trace (losses and reflection heights are differences
//    and do not change), so that the rules that judge a level on the fibre see it where
//    they expect the start of a fibre;
//  - the noise after the fibre end moves only the noise levels of the rules that tell noise
//    from fibre (end of signal, end of fibre, rises out of the noise), held below the
//    fibre's last level so that a fibre close to its noise is not taken for noise.
// A trace whose launch and noise already lie in the assumed ranges is not moved at all.
#include "analysis/TraceLevels.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace fv {
namespace {

float percentile(const float* v, int from, int to, double q)
{
    std::vector<float> w(v + from, v + to);
    if (w.empty()) return 0;
    const auto k = static_cast<size_t>(q * static_cast<double>(w.size() - 1));
    std::nth_element(w.begin(), w.begin() + static_cast<long>(k), w.end());
    return w[k];
}

float meanStep(const float* v, int from, int to)
{
    if (to - from < 2) return 0;
    double s = 0;
    for (int i = from + 1; i < to; ++i) s += std::fabs(static_cast<double>(v[i]) - v[i - 1]);
    return static_cast<float>(s / (to - from - 1));
}

constexpr int kFewestPoints = 200;
// Backscatter after the launch changes by far less than this from point to point; noise by more.
constexpr float kRoughStep = 0.1f;
// A fibre falls by less than this per km (plus a little for the wobble of a median); the
// fall into the noise, and the receiver's tail after the end reflection, by more.
constexpr double kFibreFallPerKm = 1.0;
constexpr double kMedianWobble = 0.1;

}  // namespace

TraceLevels MeasureTraceLevels(const float* level, const float* distance, int n, int pulseWidthNs)
{
    TraceLevels r;
    if (n < kFewestPoints || !level || !distance)
        return r;
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(level[i])) return r;
    const double dxKm = static_cast<double>(distance[1]) - distance[0];
    // The pulse's length in points (a nanosecond of pulse is about 0.1 m of fibre).
    const double pulseKm = std::max(pulseWidthNs, 0) * 1e-4;
    const int pulse = dxKm > 0 ? static_cast<int>(std::clamp(std::ceil(pulseKm / dxKm), 1.0, n / 8.0)) : 1;

    // The launch peak lies in the first stretch; the backscatter starts some pulse widths after it.
    const int head = std::min(n / 4, std::max(3 * pulse + 20, n / 50));
    const int peak = static_cast<int>(std::max_element(level, level + head) - level);
    int from = std::min(peak + 3 * pulse + 10, n / 2);
    // A saturated receiver writes a flat top: the backscatter starts where the top ends.
    const float top = level[peak];
    while (from < n / 2 && level[from] >= top - 0.01f) ++from;
    const int length = std::clamp(std::max(4 * pulse, n / 100), 32, 2000);
    const int to = std::min(from + length, n);
    if (to - from < 16 || meanStep(level, from, to) > kRoughStep)
        return r;  // no quiet backscatter after the launch: nothing to measure against
    r.launch = percentile(level, from, to, 0.5);

    // The last stretch: noise when it is rough, or flat far below the launch (an instrument
    // that writes its floor as one value).
    const int tailFrom = n - std::max(n / 20, kFewestPoints / 2);
    const float tailTop = percentile(level, tailFrom, n, 0.95);
    const float tailLow = percentile(level, tailFrom, n, 0.05);
    const float tailMid = percentile(level, tailFrom, n, 0.5);
    const bool rough = meanStep(level, tailFrom, n) > kRoughStep;
    const bool flatFloor = tailTop - tailLow < 0.01f && tailTop < r.launch - 10;
    r.endsInNoise = (rough || flatFloor) && tailMid < r.launch - 3;
    r.measured = true;
    if (!r.endsInNoise) {
        r.fibreBottom = tailMid;
        return r;
    }
    r.noiseTop = tailTop;
    r.noiseMedian = tailMid;

    // The fibre's last level: block medians from the launch on, up to the first block that
    // lies in the noise; back from there over the fall into the noise (the receiver's tail
    // after the end reflection, the reflection itself) to the fibre before it.
    const int block = std::clamp(2 * pulse, 64, 2000);
    std::vector<float> medians;
    for (int b = from; b + block <= n; b += block) {
        medians.push_back(percentile(level, b, b + block, 0.5));
        if (medians.back() < r.noiseTop + 1) break;
    }
    const double fibreFall = kMedianWobble + kFibreFallPerKm * block * dxKm;
    int b = static_cast<int>(medians.size()) - 2;
    while (b >= 1 && medians[size_t(b - 1)] - medians[size_t(b)] > fibreFall) --b;
    r.fibreBottom = b < 0 ? r.launch : std::min(medians[size_t(b)], b >= 1 ? medians[size_t(b - 1)] : r.launch);
    return r;
}

Levelling PlanLevelling(const TraceLevels& t, float noiseLine)
{
    Levelling l;
    if (!t.measured)
        return l;
    l.shift = std::clamp(t.launch, kAssumedLaunchLow, kAssumedLaunchHigh) - t.launch;
    if (t.endsInNoise) {
        const float top = t.noiseTop + l.shift;
        l.noiseShift = top - std::clamp(top, kAssumedNoiseTopLow, kAssumedNoiseTopHigh);
    }
    // The noise line stays below the fibre, so that a fibre that ends close to its noise
    // still counts as fibre to its end.
    const float highest = t.fibreBottom + l.shift - kNoiseLineMargin - noiseLine;
    l.noiseShift = std::min(l.noiseShift, highest);
    // Where the signal ends: real noise is often far rougher than the rules assume, clipped
    // at the instrument's floor, so that the rules' own level may lie below all of it. Away
    // from the assumed range the trace has ended where it falls halfway from the fibre's
    // last level to the middle of the noise.
    if (t.endsInNoise && (l.shift != 0 || l.noiseShift != 0))
        l.signalEndLevel = (t.fibreBottom + t.noiseMedian) / 2 + l.shift;
    return l;
}

}  // namespace fv
