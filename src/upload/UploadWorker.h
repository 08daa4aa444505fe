#pragma once
// The upload's worker: the RS232 and USB protocol runs (each returns when its upload
// ends) and the thread that runs one of them while the progress dialog polls.

#include "upload/SerialPort.h"
#include "upload/StopSignal.h"
#include "upload/UploadFolder.h"
#include "upload/UploadProtocol.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fv {

class UsbLink;

// One received file, as reported to an observer (from the worker's thread).
struct UploadedFile {
    int32_t index = 0;
    std::string name;  // the name it was saved under
    uint32_t length = 0;
    SaveResult result = SaveResult::Saved;
};

// What one upload works on. The worker alone touches it while it runs.
struct UploadSession {
    std::string uploadDir;  // the new folder, ending in '/'
    std::string portName;   // RS232: the device path
    std::span<uint8_t> fileBuffer;
    UploadProgress* progress = nullptr;
    const StopSignal* stop = nullptr;
    SerialTimeouts timeouts;
    std::function<void(const UploadedFile&)> onFile;
    int64_t readNanos = 0;  // time spent waiting in the link's reads (RS232)
};

// The RS232 upload: request, count code, then per file a header and its bytes.
void UploadOverSerial(UploadSession& s);
// The USB upload through `link`: one command per reply.
void UploadOverUsb(UploadSession& s, UsbLink& link);
// The USB link test: 1024 blocks of 256 bytes, each answered by 64 bytes.
void UsbLinkTest(UploadSession& s, UsbLink& link);
inline constexpr int kLinkTestPasses = 1024;
inline constexpr size_t kLinkTestBlockSize = 256;
inline constexpr size_t kLinkTestReplySize = 64;

// Runs one upload on its own thread. Destroying it (as quitting does) stops a running
// upload and waits for it: the partial file is dropped and an empty folder removed.
class UploadWorker {
public:
    enum class Kind { Serial, Usb, UsbLinkTest };
    struct Job {
        Kind kind = Kind::Serial;
        std::string uploadDir;
        std::string portName;
        SerialTimeouts timeouts;
        std::function<std::unique_ptr<UsbLink>()> makeUsbLink;  // for the USB kinds
        std::function<void(const UploadedFile&)> onFile;
    };

    UploadWorker();
    ~UploadWorker();
    UploadWorker(const UploadWorker&) = delete;
    UploadWorker& operator=(const UploadWorker&) = delete;

    // Sets uploadTotal = uploadIndex = -1 and starts the thread; false while one runs.
    bool start(Job job);
    // True until the upload has ended (the thread may still be finishing).
    bool running() const { return running_.load(); }
    // Asks the upload to stop and waits for its thread.
    void stop();
    // Waits for the upload to end by itself.
    void join();

    UploadProgress& progress() { return progress_; }
    std::thread* thread() { return thread_.joinable() ? &thread_ : nullptr; }

private:
    UploadProgress progress_;
    StopSignal stop_;
    std::vector<uint8_t> buffer_;
    std::thread thread_;
    std::atomic<bool> running_{false};
};

}  // namespace fv
