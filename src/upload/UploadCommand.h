#pragma once
// The upload command and the USB link test as the document runs them, up to the point
// where the progress dialog takes over: the link dialog, the folder browser, the dated
// folder, and the worker started. The dialogs come in as functions and prompts, so the
// whole command runs without a window in tests.

#include "upload/UploadProtocol.h"
#include "upload/UploadWorker.h"

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fv {

class CQUARLODoc;
class UsbLink;

struct LinkChoice {
    Transport transport = Transport::Usb;
    std::string portName;  // the RS232 device path
};

enum class UploadStart { Cancelled, FolderNotCreated, Started };

struct UploadCommandParts {
    std::function<std::optional<LinkChoice>()> askLink;        // CDlgSetCom; nothing on Cancel
    std::function<std::unique_ptr<UsbLink>()> makeUsbLink;      // the USB link to use
    std::function<void(const UploadedFile&)> onFile;            // optional, from the worker
    SerialTimeouts timeouts;
};

// Command 32807: link, folder (text 144 as the browser's title), the folder
// "%04d-%02d-%02d___%02d-%02d-%02d" in it, then the worker with both values at -1.
// The document keeps the folder (uploadSourceDir, uploadDir), the port name and the thread.
UploadStart startUpload(CQUARLODoc& doc, UploadWorker& worker, const UploadCommandParts& parts, const std::tm& now);

// Command 32816: the open dialog (its choice is not used), then the link test on the worker.
UploadStart startUsbLinkTest(CQUARLODoc& doc, UploadWorker& worker, const UploadCommandParts& parts);

// The serial lines this machine has: ttyS*, ttyUSB* and ttyACM* of `devDir`, in name
// order with numbers compared as numbers (ttyS2 before ttyS10).
std::vector<std::string> serialPortCandidates(const std::string& devDir = "/dev");

// The folder browser's title.
inline constexpr int kTextUploadFolderTitle = 144;

}  // namespace fv
