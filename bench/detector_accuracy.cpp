// How the event detector agrees with the instruments: runs it on every real trace file in
// the third-party folder (or the files given) and compares what it finds with the events
// the instrument stored in the file, placed on the trace with the file's offsets.
//
// A detected event matches an instrument's event when it lies within max(10 m, the pulse's
// length in the fibre, two sample spacings). Reported per file, per maker and in total:
// recall, extra events inside the fibre and after its end (per file), and the median loss
// error of matched non-reflective events and reflectance error of matched reflective ones.
// The detector's start event is not an extra where the instrument lists no event there (see
// Tally::extraStart); the total with it counted is printed as well.
//
// With --events every instrument event is listed with its kind, the level before it, its
// loss against the file's loss threshold, the distance to its nearest neighbour and whether
// the detector found it; every detected event that matches none is listed too (STRT: the
// start event where the instrument lists none).
//
//   detector_accuracy [--quiet] [--events] [FILE...]

#include "analysis/TraceLevels.h"
#include "document/ScanCommand.h"
#include "sorfile/bellcorefile.h"
#include "synth/SynthCases.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using fv::TraceEvent;
using fv::TraceSlot;

// Instrument events found and missed, by one of their traits ("kind: step").
using Breakdown = std::map<std::string, std::pair<int, int>>;  // trait -> found, expected

struct Tally {
    int files = 0, expected = 0, matched = 0, extraInside = 0, afterEnd = 0;
    // The detector's start event where the instrument lists none there; not in extraInside.
    // The start event is where the event list begins, the level the cumulative losses are
    // taken from, not something found on the fibre: instruments that list no launch event
    // (their list starts at the first event beyond the launch, or at a launch cable's end)
    // differ from the detector in the list's form, not in what they found. It is counted
    // apart, and the figure with it is printed too.
    int extraStart = 0;
    std::vector<double> lossErrors, reflectanceErrors;
    Breakdown traits;
    void add(const Tally& t) {
        extraStart += t.extraStart;
        for (const auto& [k, v] : t.traits) {
            traits[k].first += v.first;
            traits[k].second += v.second;
        }
        files += t.files;
        expected += t.expected;
        matched += t.matched;
        extraInside += t.extraInside;
        afterEnd += t.afterEnd;
        lossErrors.insert(lossErrors.end(), t.lossErrors.begin(), t.lossErrors.end());
        reflectanceErrors.insert(reflectanceErrors.end(), t.reflectanceErrors.begin(), t.reflectanceErrors.end());
    }
};

double median(std::vector<double> v) {
    if (v.empty()) return std::nan("");
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The maker from a name "maker-model-origin-name", or "exampleN-maker-model-...".
std::string makerOf(const std::string& file) {
    std::string name = std::filesystem::path(file).filename().string();
    size_t dash = name.find('-');
    if (name.rfind("example", 0) == 0 && dash != std::string::npos) name = name.substr(dash + 1);
    return name.substr(0, name.find('-'));
}

bool isEnd(const TraceEvent& e) { return e.endFlag == fv::kEndFlagFibreEnd; }

bool listEvents = false;

// The trace's level a little before point `i` (the median of a short stretch ending a pulse
// before it), the level an event starts from.
float levelBefore(const TraceSlot& s, int i) {
    const int back = std::max(2, int(s.pointCount / 2000));
    const int b = std::clamp(i - back, 0, s.pointCount - 1);
    const int a = std::clamp(b - 2 * back, 0, b);
    std::vector<float> v(s.level + a, s.level + b + 1);
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

int pointAt(const TraceSlot& s, double km) {
    const float* end = s.distance + s.pointCount;
    return std::clamp(int(std::lower_bound(s.distance, end, float(km)) - s.distance), 0, s.pointCount - 1);
}

// Why an event may be missed: its kind, where it starts from, its size against the file's own
// threshold and how close its neighbour is.
void listEvent(const TraceSlot& s, const std::vector<const TraceEvent*>& all, const TraceEvent& e, bool hit,
               double tolerance, const TraceSlot& found) {
    double nearest = INFINITY;  // the nearest detected event, signed (m)
    for (int j = 0; j < found.eventCount; ++j) {
        const double gap = (double(found.events[j].distanceKm) - e.distanceKm) * 1000;
        if (std::fabs(gap) < std::fabs(nearest)) nearest = gap;
    }
    double neighbour = INFINITY;
    for (const TraceEvent* o : all)
        if (o != &e) neighbour = std::min(neighbour, std::fabs(double(o->distanceKm) - e.distanceKm));
    const char* kind = isEnd(e) ? "end" : e.type == fv::kEventNonReflective ? "step" : "refl";
    std::printf("    %s %-4s %9.4f km  before %6.1f dB  loss %6.3f (thr %5.3f)  refl %6.1f  next %7.4f km  nearest %+8.1f m%s\n",
                hit ? "hit " : "MISS", kind, double(e.distanceKm), double(levelBefore(s, pointAt(s, e.distanceKm))),
                double(e.loss), double(s.params.lossThresholdDb), double(e.reflectance), neighbour, nearest,
                neighbour < 2 * tolerance ? "  (close)" : "");
}

// The traits by which misses are counted: kind, the level before the event against the
// -43.5 dB below which the detector's rules call a small step noise, the loss against the
// file's own loss threshold, and a neighbour closer than twice the match distance.
std::vector<std::string> traitsOf(const TraceSlot& s, const std::vector<const TraceEvent*>& all, const TraceEvent& e,
                                  double tolerance) {
    std::vector<std::string> traits;
    const bool step = e.type == fv::kEventNonReflective && !isEnd(e);
    traits.push_back(std::string("kind: ") + (isEnd(e) ? "end" : step ? "non-reflective" : "reflective"));
    traits.push_back(levelBefore(s, pointAt(s, e.distanceKm)) < -43.5f ? "level before: below -43.5 dB"
                                                                         : "level before: -43.5 dB or above");
    if (step && std::isfinite(e.loss)) {
        const double thr = s.params.lossThresholdDb > 0 ? s.params.lossThresholdDb : 0.05;
        const double ratio = std::fabs(e.loss) / thr;
        traits.push_back(ratio < 2 ? "step loss: under 2x threshold"
                         : ratio < 5 ? "step loss: 2x to 5x threshold"
                                     : "step loss: 5x threshold or more");
        if (e.loss < 0) traits.push_back("step loss: gain");
    }
    double neighbour = INFINITY;
    for (const TraceEvent* o : all)
        if (o != &e) neighbour = std::min(neighbour, std::fabs(double(o->distanceKm) - e.distanceKm));
    traits.push_back(neighbour < 2 * tolerance ? "neighbour: closer than 2 match distances"
                     : neighbour < 0.3        ? "neighbour: closer than 300 m"
                                              : "neighbour: 300 m or more");
    return traits;
}

Tally compare(const TraceSlot& instrument, const TraceSlot& found) {
    Tally t;
    t.files = 1;
    const double cPerIndex = 299792.458 / (instrument.params.ior > 0 ? instrument.params.ior : 1.5);  // km/s
    const double pulseKm = instrument.params.pulseWidthNs * 1e-9 * cPerIndex;
    const double tolerance = std::max({0.010, pulseKm, 2 * instrument.spacingKm});

    std::vector<const TraceEvent*> expected;
    for (int i = 0; i < instrument.eventCount; ++i)
        if (instrument.events[i].time != fv::kNoTime) expected.push_back(&instrument.events[i]);
    double endKm = instrument.distance[instrument.pointCount - 1];
    for (const TraceEvent* e : expected)
        if (isEnd(*e)) {
            endKm = e->distanceKm;
            break;
        }
    if (!expected.empty() && std::none_of(expected.begin(), expected.end(), [](auto* e) { return isEnd(*e); }))
        endKm = expected.back()->distanceKm;

    std::vector<bool> used(size_t(found.eventCount), false);
    t.expected = int(expected.size());
    for (const TraceEvent* e : expected) {
        int best = -1;
        double bestGap = tolerance;
        for (int j = 0; j < found.eventCount; ++j) {
            const double gap = std::fabs(double(found.events[j].distanceKm) - e->distanceKm);
            if (!used[size_t(j)] && gap <= bestGap) {
                best = j;
                bestGap = gap;
            }
        }
        if (listEvents) listEvent(instrument, expected, *e, best >= 0, tolerance, found);
        for (const std::string& trait : traitsOf(instrument, expected, *e, tolerance)) {
            t.traits[trait].first += best >= 0;
            ++t.traits[trait].second;
        }
        if (best < 0) continue;
        used[size_t(best)] = true;
        ++t.matched;
        const TraceEvent& f = found.events[best];
        if (e->type == fv::kEventNonReflective && !isEnd(*e) && std::isfinite(e->loss))
            t.lossErrors.push_back(std::fabs(double(f.loss) - e->loss));
        if (e->type != fv::kEventNonReflective && std::isfinite(e->reflectance) && std::isfinite(f.reflectance) &&
            f.type != fv::kEventNonReflective)
            t.reflectanceErrors.push_back(std::fabs(double(f.reflectance) - e->reflectance));
    }
    for (int j = 0; j < found.eventCount; ++j) {
        if (used[size_t(j)]) continue;
        if (listEvents) {
            const TraceEvent& f = found.events[j];
            std::printf("    %s %-4s %9.4f km  before %6.1f dB  loss %6.3f  refl %6.1f\n",
                        j == 0 && f.type == fv::kEventStart ? "STRT"
                        : f.distanceKm <= endKm + tolerance ? "XTRA"
                                                            : "AFTR",
                        isEnd(f) ? "end" : f.type == fv::kEventNonReflective ? "step" : "refl", double(f.distanceKm),
                        double(levelBefore(found, pointAt(found, f.distanceKm))), double(f.loss),
                        double(f.reflectance));
        }
        if (found.events[j].distanceKm <= endKm + tolerance) {
            if (j == 0 && found.events[0].type == fv::kEventStart) ++t.extraStart;
            else ++t.extraInside;
        }
        else ++t.afterEnd;
    }
    return t;
}

void printRow(const std::string& name, const Tally& t, const char* tail = "\n") {
    std::printf("%-58s %4d %4d %4d  %5.2f  %6.2f  %6.2f  %7.3f  %7.3f%s", name.c_str(), t.files, t.expected, t.matched,
                t.expected ? double(t.matched) / t.expected : 1.0, double(t.extraInside) / t.files,
                double(t.afterEnd) / t.files, median(t.lossErrors), median(t.reflectanceErrors), tail);
}

// How the run levelled the trace: its launch and noise levels and the two shifts.
void printLevels(const TraceSlot& s) {
    const fv::TraceLevels l = fv::MeasureTraceLevels(s.level, s.distance, s.pointCount, s.params.pulseWidthNs);
    const fv::Levelling p = fv::PlanLevelling(l, fv::LowerNoiseLevel() + fv::endLevelOffset);
    if (!l.measured) {
        std::printf("   --\n");
        return;
    }
    std::printf("  %6.1f %6.1f %6.1f  %+5.1f %+5.1f\n", double(l.launch), l.endsInNoise ? double(l.noiseTop) : NAN,
                double(l.fibreBottom), double(p.shift), double(p.noiseShift));
}

}  // namespace

int main(int argc, char** argv) {
    bool quiet = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--quiet") quiet = true;
        else if (a == "--events") listEvents = true;
        else files.push_back(a);
    }
    if (files.empty()) {
        const std::string folder = std::string(FIBROVUE_SOURCE_DIR) + "/../shared/interop";
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            if (entry.path().extension() == ".sor") files.push_back(entry.path().string());
        std::sort(files.begin(), files.end());
        if (files.empty()) {
            std::fprintf(stderr, "no trace files at %s\n", folder.c_str());
            return 1;
        }
    }
    auto instrument = std::make_unique<TraceSlot>();
    auto found = std::make_unique<TraceSlot>();
    std::map<std::string, Tally> makers;
    Tally total;
    std::printf("%-58s %4s %4s %4s  %5s  %6s  %6s  %7s  %7s  %6s %6s %6s  %5s %5s\n", "file", "n", "inst", "hit", "recal",
                "extra", "after", "dLoss", "dRefl", "launch", "noise", "fibre", "shift", "nshft");
    for (const std::string& path : files) {
        const std::vector<uint8_t> bytes = readFile(path);
        if (!fv::decodeTraceFile(bytes, *instrument) || !fv::decodeTraceFile(bytes, *found)) continue;
        for (TraceSlot* s : {instrument.get(), found.get()})
            s->spacingKm = s->pointCount > 1 ? double(s->distance[1]) - double(s->distance[0]) : 0;
        fv::scanSlot(*found);
        if (listEvents) std::printf("%s\n", std::filesystem::path(path).filename().string().c_str());
        const Tally t = compare(*instrument, *found);
        if (!quiet) {
            printRow(std::filesystem::path(path).filename().string(), t, "");
            printLevels(*instrument);
        }
        makers[makerOf(path)].add(t);
        total.add(t);
    }
    std::printf("\nsynthetic traces (seeds 1 to 3)\n");
    Tally synthetic;
    for (const fv::SynthCase& c : fv::kSynthCases) {
        Tally t;
        for (uint64_t seed = 1; seed <= 3; ++seed) {
            const fv::SynthOptions o = fv::synthCaseOptions(c, seed);
            if (!fv::synthesizeTrace(o, *instrument).ok || !fv::synthesizeTrace(o, *found).ok) continue;
            fv::scanSlot(*found);
            if (listEvents) std::printf("%s seed %d\n", c.name, int(seed));
            t.add(compare(*instrument, *found));
        }
        printRow(c.name, t, "");
        printLevels(*instrument);
        synthetic.add(t);
    }
    printRow("synthetic total", synthetic);
    std::printf("\nper maker\n");
    for (const auto& [maker, t] : makers) printRow(maker, t);
    std::printf("\n");
    printRow("total", total);
    const double fileCount = total.files ? double(total.files) : 1.0;
    std::printf("not counted as extra: the start event where the instrument lists none, %.2f /file (it begins the\n"
                "list and carries the launch level, it is not found on the fibre); counting it, the extra events\n"
                "inside the fibre are %.2f /file\n",
                total.extraStart / fileCount, (total.extraInside + total.extraStart) / fileCount);
    std::printf("\ninstrument events found, by trait (real files)\n");
    for (const auto& [trait, v] : total.traits)
        std::printf("  %-48s %4d of %4d  %5.2f\n", trait.c_str(), v.first, v.second,
                    v.second ? double(v.first) / v.second : 1.0);
    return 0;
}
