#pragma once
// The plain records that hold one trace: its points, events, parameters in working
// units and the contents of the file's blocks. All storage is fixed-size so that the
// document can hold every trace preallocated; the limits below are the records' limits
// and the reader clips to them.

#include <cstdint>
#include <string>

namespace fv {

inline constexpr int kMaxPoints = 262144;
inline constexpr int kMaxEvents = 1000;
inline constexpr int kMaxPulseWidths = 10;
inline constexpr int kFileBufferSize = 2 * 1024 * 1024;  // the largest file read or written
inline constexpr int kTextFieldSize = 256;                // a string of the file, its zero byte included
inline constexpr int kMaxSlots = 10;
inline constexpr int kVendorEntries = 237;
inline constexpr int kVendorEventValues = 200;  // cumulative losses the "UserName" block holds
inline constexpr int kWindowLogSize = 1001;     // a count, then up to 200 entries of five

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The drawing colour of each slot, by slot index.
inline constexpr Rgb kSlotColours[kMaxSlots] = {
    {255, 0, 0}, {0, 128, 0},   {0, 0, 128},   {128, 128, 0}, {128, 0, 128},
    {128, 0, 0}, {0, 128, 128}, {0, 0, 255},   {255, 0, 255}, {128, 128, 128},
};

enum EventType : int32_t { kEventStart = 0, kEventEnd = 1, kEventReflective = 2, kEventNonReflective = 3 };
inline constexpr int32_t kEndFlagFibreEnd = 3;

// An event's fields as its file stored them. While the event's value still reads as the
// stored one, the writer writes the stored bytes back, so an event nobody changed keeps its
// maker's numbers, codes, "no value" sentinels and marker times exactly.
struct StoredEventFields {
    int32_t index = -1;          // position in the file's list; -1 for an event the program made
    int16_t number = 0;
    int16_t attenuation = 0;     // 0.001 dB/km
    int16_t loss = 0;            // 0.001 dB
    int32_t reflectance = 0;     // 0.001 dB
    char code[6] = {};
    char technique[2] = {};
    int32_t markerTimes[5] = {};
    int32_t type = 0;            // what the code read as
    int32_t endFlag = 0;
};

struct TraceEvent {
    int32_t type = 0;            // EventType
    int32_t endFlag = 0;         // kEndFlagFibreEnd marks the fibre end whatever the type
    int32_t number = 0;          // 1-based
    float distanceKm = 0;        // on the graph's axis: km from the first point
    float level = 0;             // dB
    float reflectance = 0;       // dB; NaN where the file says it has no value
    float loss = 0;              // insertion loss, dB
    float attenuation = 0;       // of the fibre before the event, dB/km
    float cumulativeLoss = 0;    // level of event 0 minus level of this event, dB
    int32_t markers[5] = {};     // auxiliary marker points, point indices
    int32_t time = 0;            // propagation time from the file's origin, in the file's unit
    char comment[kTextFieldSize] = {};
    int32_t pointIndex = 0;
    int32_t endIndex = 0;        // last point of the dead zone or step
    int32_t runStart = 0, runEnd = 0;
    float runPeak = 0;
    int32_t reserved = 0;
    int32_t runGap = 0, runWindow = 0;
    float runThreshold = 0;      // the step search's threshold where it found the step, dB
    StoredEventFields stored;
};
// The propagation time files write for "no value".
inline constexpr int32_t kNoTime = INT32_MIN;

struct TraceParams {
    float rangeKm = 0;
    int32_t pulseWidthNs = 0;
    int32_t wavelength = 0;      // tenths of a nanometre
    float backscatterDb = 0;
    float averagingTimeS = 0;    // to a tenth of a second
    int32_t dataSpacing = 0;     // as stored in the file
    int32_t pointCount = 0;
    float reflThresholdDb = 0;
    float lossThresholdDb = 0;
    float endThresholdDb = 0;
    float ior = 0;
    uint32_t dateTime = 0;       // seconds since 1970
    float noiseFloorDb = 0;
    int32_t endToEndLoss = 0;    // 0.001 dB
    int32_t endToEndStart = 0, endToEndEnd = 0;
    int32_t orl = 0;             // 0.001 dB
    int32_t orlStart = 0, orlEnd = 0;
    float vendorValue = 0;
    int32_t vendorWords[6] = {};
    int32_t acqOffset = 0;
    int32_t markerA = 0, markerB = 0;  // point indices stored with the file
};

struct GenParams {
    char languageCode[2] = {'E', 'N'};
    char cableId[kTextFieldSize] = {};
    char fiberId[kTextFieldSize] = {};
    int16_t fiberType = 0;       // ITU number, e.g. 652
    int16_t wavelengthNm = 0;
    char origLocation[kTextFieldSize] = {};
    char termLocation[kTextFieldSize] = {};
    char cableCode[kTextFieldSize] = {};
    char currentDataFlag[2] = {'B', 'C'};
    int32_t userOffset = 0;      // the origin (e.g. the end of a launch cable) from the front panel, file time unit
    int32_t userOffsetDistance = 0;
    char operatorName[kTextFieldSize] = {};
    char comment[kTextFieldSize] = {};
};

struct SupParams {
    char supplier[kTextFieldSize] = {};
    char mainframeId[kTextFieldSize] = {};
    char mainframeSerial[kTextFieldSize] = {};
    char moduleId[kTextFieldSize] = {};
    char moduleSerial[kTextFieldSize] = {};
    char softwareRevision[kTextFieldSize] = {};
    char other[kTextFieldSize] = {};
};

struct FxdParams {
    uint32_t dateTime = 0;
    char units[2] = {};              // unit of the distance fields: "mt", "km", "mi", "ft"
    int16_t actualWavelength = 0;    // 0.1 nm
    int32_t acqOffset = 0;           // the first point from the front panel, file time unit
    int32_t acqOffsetDistance = 0;
    int16_t pulseCount = 0;
    int16_t pulseWidth[kMaxPulseWidths] = {};     // ns
    int32_t dataSpacing[kMaxPulseWidths] = {};
    int32_t pointsPerPulse[kMaxPulseWidths] = {};
    int32_t groupIndex = 0;          // index of refraction x 100000
    int16_t backscatter = 0;         // 0.1 dB
    int32_t averages = 0;
    uint16_t averagingTime = 0;      // 0.1 s
    int32_t acqRange = 0;
    int32_t acqRangeDistance = 0;
    int32_t frontPanelOffset = 0;
    uint16_t noiseFloor = 0;         // 0.001 dB
    int16_t noiseFloorScale = 0;
    uint16_t powerOffset = 0;
    uint16_t lossThreshold = 0;      // 0.001 dB
    uint16_t reflThreshold = 0;
    uint16_t endThreshold = 0;
};

// The "UserName" block: [0] version, [1] identifier, [2] vendorValue x 1000,
// [3..8] vendorWords, [9] a count, [10]/[11] markers A and B (-1 when absent),
// [35] event count, [36] level of event 0 x 1000, [37..236] cumulative loss x 1000.
struct VendorBlock {
    int32_t v[kVendorEntries] = {};
};
inline constexpr int32_t kVendorIdentifier = 5204007;

// What the reader had to leave out because the records cannot hold it. Blocks the program
// does not edit are written back from the file's own bytes, so what they hold beyond the
// records (points past the limit, long strings of the supplier block) is shown clipped but
// saved whole; only the bits of kClipLosesData would be lost by saving: saving asks first
// and batch editing skips such a file.
enum DecodeClip : uint32_t {
    kClipNone = 0,
    kClipFileSize = 1u << 0,         // file longer than the buffer
    kClipBlocks = 1u << 1,           // more map entries than are held, or blocks that do not fit the file
    kClipPoints = 1u << 2,           // more data points than are held (saved whole)
    kClipEvents = 1u << 3,
    kClipPulseWidths = 1u << 4,      // more pulse widths than are held (saved whole)
    kClipStrings = 1u << 5,          // a string the program rewrites is longer than its field
    kClipTruncated = 1u << 6,        // a block the program rewrites ended before its fields did
    kClipShownStrings = 1u << 7,     // a string of a block saved as it is was shown cut short
    kClipShownTruncated = 1u << 8,   // a block saved as it is ended before its fields did
};
inline constexpr uint32_t kClipLosesData = kClipFileSize | kClipBlocks | kClipEvents | kClipStrings | kClipTruncated;
inline bool clipLosesData(uint32_t clipped) { return (clipped & kClipLosesData) != 0; }

// The file a trace was read from. Every block the program does not edit is written back
// from these bytes, in its place; a trace the program made itself has none (size 0).
struct SourceFile {
    size_t size = 0;
    // Bytes at the end of the general-parameters and key-events blocks past the fields the
    // program knows, written back after them.
    size_t genTailBegin = 0, genTailEnd = 0;
    size_t keyTailBegin = 0, keyTailEnd = 0;
    int32_t eventCount = 0;       // events of the file's list
    bool vendorBlockIsOurs = false;  // its "UserName" block is one this program writes
    uint16_t dataScale = 0;       // the data points' scale factor, and where their values start
    size_t dataValuesBegin = 0;
    uint8_t bytes[kFileBufferSize];
};

struct TraceSlot {
    int32_t inUse = 0;
    int32_t pointCount = 0;
    float level[kMaxPoints];     // dB, 0 at the top; left uninitialised, written by the reader
    float distance[kMaxPoints];  // km from the first point
    int32_t eventCount = 0;
    int32_t selectedEvent = 0;
    TraceEvent events[kMaxEvents];
    int32_t printMarkerA = 0, printMarkerB = 0, printActiveMarker = 0;
    double totalLengthKm = 0;
    double spacingKm = 0;
    int64_t originTime = 0;      // the file's origin from the first point (user offset plus the panel's place), file time unit
    double originKm = 0;         // the same on the axis, km from the first point
    GenParams gen;
    FxdParams fxd;
    SupParams sup;
    VendorBlock vendor;
    TraceParams params;
    double levelFloor = 0;
    std::string path;
    double pixelsPerKm = 0, pixelsPerDb = 0;
    Rgb colour;
    Rgb displayColour;
    float verticalOffset = 0;

    // Analysis work area.
    float analysisWork[kMaxPoints];
    float detrended[kMaxPoints];   // level with the fibre slope removed
    float derivative[kMaxPoints];  // two-window difference
    float workLevel[kMaxPoints];
    int32_t moduleFlag = 0;        // 1 when the optical module identifier ends in "101"
    float analysisWork2[kMaxPoints];
    float fitSlope = 0;
    float fitIntercept = 0;
    int32_t windowLog[kWindowLogSize] = {};

    // Not in the file: edits since the last open or save, and what the reader clipped.
    int32_t modified = 0;
    uint32_t clipped = kClipNone;

    SourceFile source;

    TraceSlot() { path.reserve(512); }
    TraceSlot(const TraceSlot&) = delete;
    TraceSlot& operator=(const TraceSlot&) = delete;

    // Forgets everything of a previous file except the big arrays (points, the file's bytes),
    // which the next decode overwrites as far as it uses them.
    void clearRecords();
    // Numbers the events 1, 2, ... in list order, as any change of the list leaves them.
    void renumberEvents();
};

}  // namespace fv
