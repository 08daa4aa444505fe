/*
 * Turns the two progress values and the failure detail into what the dialog shows on each tick.
 * The branches are tested in order and the first match decides.
 */
#include "upload/UploadStatus.h"

#include "document/TextTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace fv {

namespace {
constexpr TextId kTextNoDevice = 117;
constexpr TextId kTextConnecting = 119;
constexpr TextId kTextCannotRead = 120;
constexpr TextId kTextVersionError = 121;
constexpr TextId kTextNoData = 122;
constexpr TextId kTextReceiving = 123;

std::string withDetail(TextId id, UploadDetail detail) {
    std::string text = textOf(id);
    // Only the two permission details add a second line. Every other detail leaves the text as it
    // is.
    if (detail == UploadDetail::PortPermissionDenied) text += std::string("\n") + textOf(kTextPortPermission);
    if (detail == UploadDetail::UsbPermissionDenied) text += std::string("\n") + textOf(kTextUsbPermission);
    return text;
}
}  // namespace

UploadStatusView uploadStatus(int32_t total, int32_t index, UploadDetail detail) {
    UploadStatusView v;
    char text[160];
    // Tested first, so a completed non-negative count wins. The failure endings set index 0 with a
    // negative total and never match here.
    if (total >= 0 && index >= total) {
        std::snprintf(text, sizeof text, "%s 100%% ", textOf(kTextReceiving));
        v.bar = 100;
        v.text = text;
        v.finished = true;
    } else if (total == kUploadConnecting) {
        // No bar value is set, so the bar stays as it was while connecting.
        v.text = textOf(kTextConnecting);
    } else if (total == kUploadNoDevice || total == kUploadNoPort) {
        v.text = withDetail(kTextNoDevice, detail);
        v.finished = true;
    } else if (total == kUploadReadFailed) {
        v.text = textOf(kTextCannotRead);
        v.finished = true;
    } else if (total == kUploadVersionError) {
        v.text = textOf(kTextVersionError);
        v.finished = true;
    } else if (total == kUploadWriteFailed) {
        v.text = textOf(kTextUploadWriteFailed);
        v.finished = true;
    } else if (total != 0) {
        // The file now being received counts as done. Example: total 3, index 1 gives share 66.67,
        // text "67%" (rounded) and bar 66 (truncated). Index -1 gives 0.
        const double share = (double(index) + 1) * 100 / total;
        const int percent = std::min(100, int(std::floor(share + 0.5)));
        std::snprintf(text, sizeof text, "%s   %02d%%", textOf(kTextReceiving), percent);
        v.text = text;
        v.bar = std::clamp(int(share), 0, 100);
    } else {
        v.bar = 100;
        v.text = textOf(kTextNoData);
        v.finished = true;
    }
    return v;
}

}  // namespace fv
