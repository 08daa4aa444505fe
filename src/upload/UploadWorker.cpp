/*
 * Runs one upload or link test on a background thread. start() clears the stop signal and the
 * progress values. The thread then builds a session over the worker's buffer, progress and stop
 * signal and runs the serial, USB or link-test routine. Each routine publishes the file count in
 * uploadTotal and the current file in uploadIndex. It ends either with index equal to total or
 * through endWithFailure with a negative total and index 0. All received files pass through the
 * one shared buffer.
 */
#include "upload/UploadWorker.h"

#include "upload/UsbLink.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace fv {

namespace {

// Failure ending: the failure value, index 0, the link closed, an empty folder removed.
void endWithFailure(UploadSession& s, int32_t value, const std::function<void()>& closeLink) {
    // The failure value is stored first. A dialog tick between the two stores therefore sees the
    // failure, never the old count with index 0.
    s.progress->uploadTotal = value;
    s.progress->uploadIndex = 0;
    closeLink();
    // Files already saved keep the folder in place.
    removeUploadFolderIfEmpty(s.uploadDir);
}

bool stopped(const UploadSession& s) { return s.stop && s.stop->raised(); }

// Saves the file in fileBuffer; false when the disk refused it (the upload then fails).
bool saveReceived(UploadSession& s, int32_t index, const FileHeader& header) {
    UploadedFile f;
    f.index = index;
    f.name = safeUploadName(header.name);
    f.length = header.length;
    // Callers have checked the length against the buffer before this slice is taken.
    f.result = saveUploadedFile(s.uploadDir, f.name, s.fileBuffer.first(header.length));
    // onFile runs on the worker thread for every file, including ones that were NotCreated.
    if (s.onFile) s.onFile(f);
    // NotCreated still returns true, so that file is skipped and the upload goes on.
    return f.result != SaveResult::WriteFailed;
}

}  // namespace

void UploadOverSerial(UploadSession& s) {
    UploadProgress& p = *s.progress;
    SerialPort port;
    auto fail = [&](int32_t value) { endWithFailure(s, value, [&] { port.close(); }); };
    // A read counts as successful only when it is full, whether it fell short by time-out, hang-up
    // or stop. The port's read time is added to the session's total.
    auto read = [&](std::span<uint8_t> dst) {
        const int64_t before = port.readNanos();
        const size_t n = port.read(dst, s.timeouts, s.stop);
        s.readNanos += port.readNanos() - before;
        return n == dst.size();
    };

    const SerialOpenResult opened = port.open(s.portName);
    if (opened != SerialOpenResult::Ok) {
        if (opened == SerialOpenResult::PermissionDenied) p.detail = int32_t(UploadDetail::PortPermissionDenied);
        // The detail is written before the failure value it explains.
        return fail(kUploadNoPort);
    }
    const auto* request = reinterpret_cast<const uint8_t*>(kSerialRequest.data());
    // writeAll also returns false when stopped, which is reported the same as a write failure.
    if (!port.writeAll({request, kSerialRequestSize}, s.stop)) return fail(kUploadNoDevice);

    std::array<uint8_t, kCountReplySize> reply{};
    if (!read(reply)) return fail(kUploadReadFailed);
    const CountCode count = interpretSerialCount(readLe32(reply.data()));
    if (count.versionError) return fail(kUploadVersionError);
    if (count.garbled) return fail(kUploadReadFailed);
    p.uploadTotal = count.files;
    p.uploadIndex = -1;
    // No files follow: index is set equal to total, so the status shows the end at once.
    if (!count.transfer) {
        p.uploadIndex = count.files;
        port.close();
        return;
    }

    std::array<uint8_t, 32> header{};
    for (int32_t k = 0; k < count.files; ++k) {
        p.uploadIndex = k;
        // The header size is 16 or 32 depending on the count code; the 32-byte array holds either.
        const std::span<uint8_t> h(header.data(), size_t(count.headerSize));
        if (!read(h)) return fail(kUploadReadFailed);
        const FileHeader file = parseFileHeader(h);
        // A length beyond the buffer cannot be received whole: nothing more is read.
        if (file.length > s.fileBuffer.size()) return fail(kUploadReadFailed);
        // Cleared where the file goes, so no byte of an earlier file can pass for this one's.
        const std::span<uint8_t> data = s.fileBuffer.first(file.length);
        std::fill(data.begin(), data.end(), uint8_t(0));
        if (!read(data)) return fail(kUploadReadFailed);
        // A full disk ends the whole upload, unlike a file that could not be created.
        if (!saveReceived(s, k, file)) return fail(kUploadWriteFailed);
    }
    p.uploadIndex = count.files;
    port.close();
}

void UploadOverUsb(UploadSession& s, UsbLink& link) {
    UploadProgress& p = *s.progress;
    auto fail = [&](int32_t value) { endWithFailure(s, value, [&] { link.close(); }); };
    // A short read leaves the pipe in an unknown state: it is reset before closing.
    auto readFails = [&](std::span<uint8_t> dst) {
        // A stop counts as a failed read, and the pipe is reset in that case too.
        if (!stopped(s) && link.readPipe(dst) == dst.size()) return false;
        link.resetPipe();
        return true;
    };
    auto send = [&](uint8_t opcode, uint16_t count) {
        const auto block = usbCommandBlock(opcode, count);
        // A raised stop is checked before each command is sent, so no further request goes out.
        return !stopped(s) && link.sendCommand(block);
    };

    if (!link.openPipe()) {
        if (link.permissionDenied()) p.detail = int32_t(UploadDetail::UsbPermissionDenied);
        return fail(kUploadNoPort);
    }
    if (!link.openDevice()) {
        if (link.permissionDenied()) p.detail = int32_t(UploadDetail::UsbPermissionDenied);
        return fail(kUploadNoDevice);
    }
    if (!send(kUsbOpCount, kCountReplySize)) return fail(kUploadReadFailed);
    std::array<uint8_t, kCountReplySize> reply{};
    if (readFails(reply)) return fail(kUploadReadFailed);
    const CountCode count = interpretUsbCount(readLe32(reply.data()));
    if (count.versionError) return fail(kUploadVersionError);
    if (count.garbled) return fail(kUploadReadFailed);
    // Unlike the serial reply, there is no no-transfer case here: every file of the count is
    // requested.
    p.uploadTotal = count.files;
    p.uploadIndex = -1;

    std::array<uint8_t, kUsbHeaderSize> header{};
    for (int32_t k = 0; k < count.files; ++k) {
        p.uploadIndex = k;
        if (!send(kUsbOpHeader, kUsbHeaderSize)) return fail(kUploadReadFailed);
        if (readFails(header)) return fail(kUploadReadFailed);
        const FileHeader file = parseFileHeader(header);
        if (file.length > s.fileBuffer.size()) return fail(kUploadReadFailed);
        // The data request carries the length's low 16 bits; the instrument sends it all.
        if (!send(kUsbOpData, uint16_t(file.length & 0xffff))) return fail(kUploadReadFailed);
        const std::span<uint8_t> data = s.fileBuffer.first(file.length);
        std::fill(data.begin(), data.end(), uint8_t(0));
        if (readFails(data)) return fail(kUploadReadFailed);
        if (!saveReceived(s, k, file)) return fail(kUploadWriteFailed);
    }
    link.close();
    p.uploadIndex = count.files;
}

void UsbLinkTest(UploadSession& s, UsbLink& link) {
    UploadProgress& p = *s.progress;
    auto fail = [&](int32_t value) { endWithFailure(s, value, [&] { link.close(); }); };
    if (!link.openPipe()) return fail(kUploadNoPort);
    if (!link.openDevice()) return fail(kUploadNoDevice);
    // The passes are the progress: the dialog shows them like files.
    p.uploadTotal = kLinkTestPasses;
    std::array<uint8_t, kLinkTestBlockSize> block{};
    const auto command = usbCommandBlock(kUsbOpLinkTest, 4);
    std::copy(command.begin(), command.end(), block.begin());
    std::array<uint8_t, kLinkTestReplySize> reply{};
    for (int32_t r = 0; r < kLinkTestPasses; ++r) {
        p.uploadIndex = r;
        writeLe32(block.data(), 100);
        writeLe32(block.data() + 4, uint32_t(r + 100));
        link.sendCommand(block);  // its result does not decide; the reply does
        // Either a stop or a short reply ends the test with a read failure.
        if (stopped(s) || link.readPipe(reply) != reply.size()) return fail(kUploadReadFailed);
    }
    link.close();
    p.uploadIndex = kLinkTestPasses;
}

UploadWorker::UploadWorker() = default;

UploadWorker::~UploadWorker() { stop(); }

bool UploadWorker::start(Job job) {
    // Returns false only while the previous run is still flagged as running.
    if (running_) return false;
    // A finished earlier thread is joined before thread_ is reassigned; assigning to a joinable
    // std::thread would terminate the program.
    if (thread_.joinable()) thread_.join();
    // The buffer is allocated once and reused by every later run.
    if (buffer_.empty()) buffer_.resize(kUploadBufferSize);
    // Without this, a stop raised against the previous run would end the new one at once.
    stop_.clear();
    progress_.reset();
    running_ = true;
    thread_ = std::thread([this, job = std::move(job)] {
        UploadSession s;
        s.uploadDir = job.uploadDir;
        s.portName = job.portName;
        // The session views the worker's buffer, so only one session may use it at a time.
        s.fileBuffer = buffer_;
        s.progress = &progress_;
        s.stop = &stop_;
        s.timeouts = job.timeouts;
        s.onFile = job.onFile;
        if (job.kind == Kind::Serial) {
            UploadOverSerial(s);
        } else {
            std::unique_ptr<UsbLink> link = job.makeUsbLink ? job.makeUsbLink() : nullptr;
            // With no factory, or a null link, the job ends with kUploadNoPort and there is no
            // link to close.
            if (!link) endWithFailure(s, kUploadNoPort, [] {});
            else if (job.kind == Kind::Usb) UploadOverUsb(s, *link);
            else UsbLinkTest(s, *link);
        }
        // Cleared last, after the progress values are final. The thread stays joinable until the
        // next start or join.
        running_ = false;
    });
    return true;
}

void UploadWorker::stop() {
    // The signal is raised before joining, so a worker waiting in poll wakes at once. The
    // destructor relies on this to avoid blocking on a silent line.
    stop_.raise();
    join();
}

void UploadWorker::join() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace fv
