#pragma once
// What the progress dialog shows for the two progress values, tick by tick: the first
// matching rule decides the bar, the status text and whether the upload has ended.

#include "upload/UploadProtocol.h"

#include <cstdint>
#include <optional>
#include <string>

namespace fv {

struct UploadStatusView {
    std::optional<int> bar;  // 0..100; none leaves the bar as it is
    std::string text;        // UTF-8
    bool finished = false;   // the timer stops and OK is enabled
};

UploadStatusView uploadStatus(int32_t uploadTotal, int32_t uploadIndex, UploadDetail detail = UploadDetail::None);

}  // namespace fv
