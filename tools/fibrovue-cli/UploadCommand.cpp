/*
 * Runs the upload command. It parses the options, checks that PARENT_DIR is a folder and creates a
 * new folder named from the current local time. It then hands an UploadSession to the serial or
 * USB worker. The session ties together a transfer buffer, the progress counters, a stop signal
 * and a callback that prints a line per file. SIGINT is routed to the stop signal only while the
 * worker runs, and the previous handler is then restored. Afterwards the outcome is read back from
 * the progress counters.
 */
#include "UploadCommand.h"

#include "document/TextTable.h"
#include "upload/UploadFolder.h"
#include "upload/UploadWorker.h"
#include "upload/UsbIds.h"
#include "upload/usb/usb_com.h"

#include <csignal>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <sys/stat.h>

namespace fv::cli {

const char* const kUploadHelp =
    "usage: fibrovue-cli upload (--serial DEVICE | --usb [VID:PID]) PARENT_DIR\n"
    "Fetches every trace file of the instrument on DEVICE (e.g. /dev/ttyUSB0) or on USB\n"
    "(vendor:product in hexadecimal; by default the instrument's, or quarloConfig.ini\n"
    "[PARA] UsbVendorId/UsbProductId) into a new folder YYYY-MM-DD___hh-mm-ss in\n"
    "PARENT_DIR. Prints the folder, a line per file and the final state. Exit status 0\n"
    "when the upload completed, 1 when it failed, 2 on a usage error.\n";

namespace {

// Exit statuses: 0 for a completed upload, 1 for a failure after parsing, 2 for a usage error.
constexpr int kExitOk = 0, kExitFailed = 1, kExitUsage = 2;

// Global because a signal handler receives no context. It points at the running upload's stop
// signal and is null at any other time.
StopSignal* interruptStop = nullptr;
extern "C" void onInterrupt(int) {
    if (interruptStop) interruptStop->raise();  // async-signal-safe: an atomic and a write
}

// Prints the problem and then the whole upload help to standard error.
int usage(const std::string& problem) {
    std::cerr << "fibrovue-cli upload: " << problem << "\n" << kUploadHelp;
    return kExitUsage;
}

// The final state in words: the progress dialog's texts, in English.
std::string stateText(int32_t total, UploadDetail detail) {
    // total carries either the file count or a state. The case labels are the failure states, and
    // any other value is printed as a number. For missing-device or missing-port states, a
    // permission detail adds its own sentence.
    switch (total) {
        case kUploadNoDevice:
        case kUploadNoPort: {
            std::string t = englishTextOf(117);
            if (detail == UploadDetail::PortPermissionDenied) t += std::string(" ") + englishTextOf(kTextPortPermission);
            if (detail == UploadDetail::UsbPermissionDenied) t += std::string(" ") + englishTextOf(kTextUsbPermission);
            return t;
        }
        case kUploadReadFailed: return englishTextOf(120);
        case kUploadVersionError: return englishTextOf(121);
        case kUploadWriteFailed: return englishTextOf(kTextUploadWriteFailed);
        default: return "state " + std::to_string(total);
    }
}

}  // namespace

int cmdUpload(const std::vector<std::string>& args) {
    std::string serial, parent;
    bool usb = false;
    // Starts from the ids in the settings; a VID:PID after --usb overrides them.
    UsbIds ids = usbIdsFromSettings();
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--serial") {
            if (i + 1 >= args.size() || args[i + 1].empty()) return usage("--serial needs a DEVICE");
            serial = args[++i];
        } else if (a == "--usb") {
            usb = true;
            // The next argument counts as VID:PID only if it has a ':' and no '/'. So "--usb
            // /data" keeps /data as PARENT_DIR, while "--usb 04b4:8613 /data" takes the ids.
            if (i + 1 < args.size() && args[i + 1].find(':') != std::string::npos && args[i + 1].find('/') == std::string::npos) {
                const auto parsed = parseUsbIds(args[++i]);
                if (!parsed) return usage("--usb takes VID:PID in hexadecimal, e.g. 04b4:8613");
                ids = *parsed;
            }
        } else if (a.rfind("--", 0) == 0) {
            return usage("unknown option " + a);
        } else if (parent.empty()) {
            parent = a;
        } else {
            return usage("only one PARENT_DIR");
        }
    }
    // The two are equal when both modes or neither were given; exactly one is required.
    if (usb == !serial.empty()) return usage("needs either --serial DEVICE or --usb");
    if (parent.empty()) return usage("needs PARENT_DIR");
    struct stat st{};
    // stat also fails for a path that does not exist, so a missing folder and a file both give
    // this usage error.
    if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return usage(parent + " is not a folder");
    while (parent.size() > 1 && parent.back() == '/') parent.pop_back();

    // The folder name comes from the local time at the start. localtime_r fills the caller's
    // struct instead of a shared static one.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    const std::string folder = uploadFolderPath(parent, local);
    // Failing to create the folder is a run failure, status 1, not a usage error.
    if (!createUploadFolder(folder)) {
        std::cerr << "fibrovue-cli upload: cannot create " << folder << "\n";
        return kExitFailed;
    }
    // Flushed so the folder line comes before the file lines even when stdout is a pipe.
    std::printf("folder: %s\n", folder.c_str());
    std::fflush(stdout);

    UploadProgress progress;
    StopSignal stop;
    // The buffer, progress and stop signal are declared before the session that refers to them and
    // live until the end of this function.
    std::vector<uint8_t> buffer(kUploadBufferSize);
    UploadSession s;
    s.uploadDir = folder;
    s.portName = serial;
    s.fileBuffer = buffer;
    s.progress = &progress;
    s.stop = &stop;
    // Prints the file number counting from 1 and adds a note unless the file was saved. Flushing
    // after each line shows progress while the upload is still running.
    s.onFile = [](const UploadedFile& f) {
        const char* note = f.result == SaveResult::Saved ? "" : f.result == SaveResult::NotCreated ? " (not saved)" : " (write failed)";
        std::printf("file %d: %s %u bytes%s\n", f.index + 1, f.name.c_str(), f.length, note);
        std::fflush(stdout);
    };
    // The pointer is set before the handler is installed, so a Ctrl-C arriving at once already
    // finds the stop signal.
    interruptStop = &stop;
    auto previous = std::signal(SIGINT, onInterrupt);
    if (usb) {
        // The USB link stays alive for the whole UploadOverUsb call and is released when this
        // branch ends.
        const std::unique_ptr<UsbLink> link = makeLibusbLink(ids);
        UploadOverUsb(s, *link);
    } else {
        UploadOverSerial(s);
    }
    // The previous handler is restored before the pointer is cleared, so the handler never runs
    // with it null during the upload.
    std::signal(SIGINT, previous);
    interruptStop = nullptr;

    // Success only when total is not a negative value and the index has reached it. Any other
    // combination, including an interrupted run, is reported as failed with the state's number.
    const int32_t total = progress.uploadTotal.load();
    if (total >= 0 && progress.uploadIndex.load() >= total) {
        std::printf("complete: %d files\n", total);
        return kExitOk;
    }
    std::printf("failed: %s (%d)\n", stateText(total, UploadDetail(progress.detail.load())).c_str(), total);
    return kExitFailed;
}

}  // namespace fv::cli
