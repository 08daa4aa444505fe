/*
 * Implements the document: reading a trace file through the shared file buffer into the lowest
 * free slot, writing a slot back, keeping markers A and B and their marker sets on the current
 * trace, and passing change notices to the registered views. openTraceFile decodes into a slot and
 * then resets the zoom and marker state for it. makeTraceCurrent maps the markers by distance
 * before it changes currentSlot, because MapMarkersToTrace reads the old trace as currentTrace().
 * Views are told through updateAllViews, which skips the sender.
 */
#include "document/CQUARLODoc.h"

#include "document/ClipNotice.h"
#include "document/LevelFloor.h"
#include "document/MarkerDialogs.h"
#include "document/TextTable.h"
#include "document/Utf8Text.h"
#include "sorfile/SafeFileWrite.h"
#include "sorfile/bellcorefile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fv {

namespace {
// The constructor reserves the path and title strings from this limit, so a path that passes
// cleanTracePath fits them without a new allocation.
constexpr size_t kMaxPathChars = 499;

// Only the last three characters are compared, all lower or all upper case: "a.sor" and "A.SOR"
// pass, "a.Sor" does not, and no dot is required.
bool endsInSor(std::string_view name) {
    if (name.size() < 3) return false;
    std::string_view tail = name.substr(name.size() - 3);
    return tail == "sor" || tail == "SOR";
}
}  // namespace

std::unique_ptr<CQUARLODoc> CQUARLODoc::create(Prompts& prompts, const Settings& settings) {
    // Plain new: the point arrays stay untouched until a file is read into them.
    return std::unique_ptr<CQUARLODoc>(new CQUARLODoc(prompts, settings));
}

// Only the report flags, length unit and analysis switch come from the settings. openCount starts
// at 0, so updateCaptions sets the no-trace title.
CQUARLODoc::CQUARLODoc(Prompts& prompts, const Settings& s) : prompts_(&prompts) {
    report = s.report;
    lengthUnit = s.lengthUnit;
    analysisSwitch = s.analysisSwitch;
    graphCaption = textOf(6);
    cleanedPath_.reserve(kMaxPathChars + 1);
    title.reserve(kMaxPathChars + 3);
    updateCaptions();
}

bool cleanTracePath(std::string_view raw, std::string& cleaned) {
    cleaned.assign(utf8Prefix(raw, kMaxPathChars));
    while (!cleaned.empty() && cleaned.back() == '"') cleaned.pop_back();
    // Example: raw "\"/tmp/a b.sor\"" loses its closing quote, then everything up to the remaining
    // opening quote, leaving "/tmp/a b.sor".
    size_t quote = cleaned.rfind('"');
    if (quote != std::string::npos) cleaned.erase(0, quote + 1);
    // When raw is over-long, cleaned still holds its cut prefix, but false makes the caller refuse
    // it.
    return raw.size() <= kMaxPathChars && !cleaned.empty();
}

int nearestEventByPoint(const TraceSlot& slot, int point) {
    // Strict < keeps the earlier event on ties. With no events, or with every distance at 1000000
    // points or more, event 0 is returned.
    int best = 0;
    long bestDistance = 1000000;
    for (int i = 0; i < slot.eventCount; ++i) {
        long d = std::labs(long(slot.events[i].pointIndex) - point);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

int computeModuleFlag(const SupParams& sup) {
    // strnlen stops at the array's end when the identifier fills it without a terminator. Example:
    // "AB101" gives 1, "AB10x" reads as 10 and gives 0.
    const size_t len = strnlen(sup.moduleId, sizeof sup.moduleId);
    if (len < 3) return 0;
    return std::atoi(sup.moduleId + len - 3) == 101 ? 1 : 0;
}

int CQUARLODoc::openTraceFile(std::string_view pathText, PathForm form) {
    lastOpenResult = OpenResult::Ok;
    if (pathText == "space") {  // the start-up sentinel for "no file"
        lastOpenResult = OpenResult::NoFile;
        return 0;
    }
    // The reserved member is reused for every open; s.path takes a copy of it only on success.
    std::string& name = cleanedPath_;
    const bool usable =
        form == PathForm::Exact ? !name.assign(pathText).empty() : cleanTracePath(pathText, name);
    if (openCount >= kMaxSlots) {
        prompts().message(textOf(148), textOf(137));
        lastOpenResult = OpenResult::TooMany;
        return 0;
    }
    // The message names the cleaned path, or the raw prefix when cleaning left nothing.
    if (!usable || !endsInSor(name)) {
        prompts().message(name.empty() ? std::string(utf8Prefix(pathText, kMaxPathChars)) : name, textOf(147));
        lastOpenResult = OpenResult::NotTraceFile;
        return 0;
    }
    bool tooLarge = false;
    std::string why;
    const long size = readWholeFile(name.c_str(), std::span<uint8_t>(fileBuffer, kFileBufferSize), tooLarge, &why);
    // The reason is copied into lastOpenError, cut to fit its 80 bytes.
    if (size < 0) {
        std::snprintf(lastOpenError, sizeof lastOpenError, "%s", why.c_str());
        prompts().message(name, textOf(136));
        lastOpenResult = OpenResult::CannotOpen;
        return 0;
    }

    fileLength = size_t(size);
    // currentSlot names the new slot while it is decoded and is put back on failure. inUse is only
    // set at the end, so a slot that failed to decode stays free.
    const int previous = currentSlot;
    int free = 0;
    while (free < kMaxSlots && slots[free].inUse) ++free;
    currentSlot = free;
    TraceSlot& s = slots[free];
    const int ok = decodeTraceFile(std::span<const uint8_t>(fileBuffer, size_t(size)), s);
    if (tooLarge) s.clipped |= kClipFileSize;
    s.moduleFlag = computeModuleFlag(s.sup);
    if (!ok) {
        currentSlot = previous;
        prompts().message(textOf(138), textOf(137));
        lastOpenResult = OpenResult::WrongFormat;
        return 0;
    }

    // A trace from an instrument whose levels lie outside the standard band is brought into
    // the full view (5 dB a division, ten divisions).
    s.levelFloor = fittingLevelFloor(s.level, s.pointCount, standardLevelFloor(), 50);
    markerA = s.params.markerA;
    markerB = s.params.markerB;
    s.selectedEvent = nearestEventByPoint(s, markerA);
    resetMarkerSets();
    s.path = name;
    viewStartKm = 0;
    viewStartDb = 0;
    const int n = s.pointCount;
    // Spacing comes from the first two points and the length adds one spacing past the last.
    // Example: 5000 points 0.002 km apart, last at 9.998, give 10.0 km, kmPerDiv 1.0 and
    // kmPerDivFixed 100000 (hundred-thousandths of a km); 5 dB is 500 in hundredths.
    s.spacingKm = double(s.distance[1]) - double(s.distance[0]);
    s.totalLengthKm = double(s.distance[n - 1]) + s.spacingKm;
    kmPerDiv = float(s.totalLengthKm / 10);
    kmPerDivFixed = int32_t(std::floor(double(kmPerDiv) * 100000 + 0.5));
    dbPerDiv = 5;
    dbPerDivFixed = 500;
    zoomedH = zoomedV = 0;
    s.colour = kSlotColours[free];
    s.verticalOffset = 0;
    s.modified = 0;
    std::fill(s.windowLog, s.windowLog + kWindowLogSize, 0);
    s.inUse = 1;
    ++openCount;
    cancelEventSetup(*this);  // the new trace is current: a set-up of the old one cannot go on
    // Said now, not first when saving: the user should know what the view leaves out.
    const ClipNotice notice = clipNotice(s.clipped, name);
    if (!notice.text.empty()) prompts().message(notice.text, notice.caption);
    return 1;
}

bool CQUARLODoc::saveTraceFile(TraceSlot& slot, const std::string& path, std::string& error) {
    const size_t size = encodeTraceFile(std::span<uint8_t>(fileBuffer, kFileBufferSize), slot, 0);
    if (size == 0) {
        error = path + ": the trace does not fit in a trace file";
        return false;
    }
    if (!writeFileSafely(path, std::span<const uint8_t>(fileBuffer, size), error)) return false;
    slot.modified = 0;
    return true;
}

void CQUARLODoc::resetMarkerSets() {
    // Each marker p gets a set {p-d, p, p, p+d, p+d}, where d is a tenth of the points, clamped to
    // [0, n-1]. Example: n 5000 and p 100 give {0, 100, 100, 600, 600}. markerSetsSaved is left
    // equal to it.
    const TraceSlot& t = currentTrace();
    const int n = t.pointCount;
    const int d = n / 10;
    const int markers[2] = {markerA, markerB};
    for (int m = 0; m < 2; ++m) {
        const int p = markers[m];
        markerSets[m][0] = std::max(p - d, 0);
        markerSets[m][1] = p;
        markerSets[m][2] = p;
        markerSets[m][3] = std::min(p + d, n - 1);
        markerSets[m][4] = std::min(p + d, n - 1);
    }
    std::memcpy(markerSetsSaved, markerSets, sizeof markerSets);
}

void CQUARLODoc::MapMarkersToTrace(int newSlot) {
    const TraceSlot& from = currentTrace();
    const TraceSlot& to = slots[newSlot];
    const int n = to.pointCount;
    // A marker becomes the index nearest its distance on the new trace. Example: index 1000 at
    // 0.002 km spacing is 2.0 km, and at 0.004 km spacing that is index 500. Distances at or past
    // the new trace's end go to its last point.
    auto map = [&](int marker) {
        const float d = from.distance[std::clamp(marker, 0, std::max(from.pointCount - 1, 0))];
        if (d >= to.distance[n - 1]) return n - 1;
        const double step = double(to.distance[1]) - double(to.distance[0]);
        // A negative distance cannot come from a file; the clamp keeps the invariant anyway.
        return std::clamp(int(std::floor(d / step + 0.5)), 0, n - 1);
    };
    markerA = map(markerA);
    markerB = map(markerB);
    auxMarkerMode = 0;
    cancelEventSetup(*this);  // an event set-up belongs to the trace it started on
}

int CQUARLODoc::makeTraceCurrent(int s) {
    // Mapping must come before the switch, since it reads the old trace as currentTrace().
    if (s < 0 || s >= kMaxSlots || !slots[s].inUse || s == currentSlot) return 0;
    MapMarkersToTrace(s);
    currentSlot = s;
    return 1;
}

void CQUARLODoc::updateCaptions() {
    // With traces open, graphCaption is left as it is.
    if (openCount > 0) {
        title = "[" + currentTrace().path + "]";
    } else {
        title = std::string("[") + textOf(141) + "]";
        graphCaption = textOf(6);  // without a trace the graph has no scale to show
    }
}

void CQUARLODoc::addView(DocumentView* view) {
    // Registering a view twice keeps one entry; removeView drops every entry for it.
    if (std::find(views_.begin(), views_.end(), view) == views_.end()) views_.push_back(view);
}

void CQUARLODoc::removeView(DocumentView* view) {
    views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
}

void CQUARLODoc::updateAllViews(DocumentView* sender, int hint) {
    // A view may unregister itself while being told; walk a copy.
    const std::vector<DocumentView*> views = views_;
    for (DocumentView* v : views)
        if (v != sender) v->onUpdate(sender, hint);
}

void CQUARLODoc::initialUpdateAllViews() {
    const std::vector<DocumentView*> views = views_;
    for (DocumentView* v : views) v->onInitialUpdate();
}

}  // namespace fv
