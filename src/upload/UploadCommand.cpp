/*
 * Runs the upload command and the USB link test up to the point where the worker owns the job. It
 * refuses while a worker is running, asks for the link through the injected function, gets a
 * folder from the document's prompts, creates the dated folder in it and hands a Job to the
 * worker. The document's portName, uploadSourceDir, uploadDir and uploadThread are written along
 * the way. serialPortCandidates lists device names for the link dialog.
 */
#include "upload/UploadCommand.h"

#include "document/CQUARLODoc.h"
#include "document/TextTable.h"
#include "upload/UploadFolder.h"
#include "upload/UsbLink.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace fv {

namespace {

// stat follows symbolic links, so a link to a folder counts as a folder; any stat failure gives
// false.
bool isFolder(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Name order with runs of digits compared by value.
bool naturalLess(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < a.size() && j < b.size()) {
        // Both sides start a digit run: the runs are compared as numbers without parsing them.
        // Leading zeros are dropped, a longer run is larger, and runs of equal length compare as
        // text. Example: "ttyS2" against "ttyS10" gives runs "2" and "10"; 1 digit is fewer than
        // 2, so ttyS2 sorts first.
        if (digit(a[i]) && digit(b[j])) {
            size_t ei = i, ej = j;
            while (ei < a.size() && digit(a[ei])) ++ei;
            while (ej < b.size() && digit(b[ej])) ++ej;
            const std::string na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
            // find_first_not_of gives npos for an all-zero run, and min with the size turns that
            // into an empty string, so "000" and "0" strip to the same value.
            const auto strip = [](const std::string& s) { return s.substr(std::min(s.find_first_not_of('0'), s.size())); };
            const std::string sa = strip(na), sb = strip(nb);
            if (sa.size() != sb.size()) return sa.size() < sb.size();
            if (sa != sb) return sa < sb;
            // Equal values such as "007" and "7" decide nothing; the scan goes on past both runs.
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    // All compared parts are equal, so the name with fewer characters left is less. Names that
    // differ only in leading zeros compare equal both ways.
    return a.size() - i < b.size() - j;
}

}  // namespace

UploadStart startUpload(CQUARLODoc& doc, UploadWorker& worker, const UploadCommandParts& parts, const std::tm& now) {
    // Reported as Cancelled, since there is no separate value for a busy worker.
    if (worker.running()) return UploadStart::Cancelled;  // one upload at a time
    // A missing askLink function is treated like Cancel in the dialog.
    const std::optional<LinkChoice> link = parts.askLink ? parts.askLink() : std::nullopt;
    if (!link) return UploadStart::Cancelled;
    std::string chosen = doc.prompts().chooseFolder(textOf(kTextUploadFolderTitle));
    if (chosen.empty() || !isFolder(chosen)) return UploadStart::Cancelled;
    while (chosen.size() > 1 && chosen.back() == '/') chosen.pop_back();
    // These fields are set before the folder is created, so a FolderNotCreated result still leaves
    // them pointing at the new path.
    doc.portName = link->portName;
    doc.uploadSourceDir = uploadFolderPath(chosen, now);
    if (!createUploadFolder(doc.uploadSourceDir)) return UploadStart::FolderNotCreated;

    UploadWorker::Job job;
    // Any transport other than Rs232 runs over USB.
    job.kind = link->transport == Transport::Rs232 ? UploadWorker::Kind::Serial : UploadWorker::Kind::Usb;
    job.uploadDir = doc.uploadSourceDir;
    job.portName = doc.portName;
    job.timeouts = parts.timeouts;
    job.makeUsbLink = parts.makeUsbLink;
    job.onFile = parts.onFile;
    doc.uploadDir = doc.uploadSourceDir;
    if (!worker.start(std::move(job))) return UploadStart::Cancelled;
    doc.uploadThread = worker.thread();
    return UploadStart::Started;
}

UploadStart startUsbLinkTest(CQUARLODoc& doc, UploadWorker& worker, const UploadCommandParts& parts) {
    if (worker.running()) return UploadStart::Cancelled;
    doc.prompts().chooseOpenFiles("", {{"BellCore File(*.sor)", "*.sor"}}, true);  // the choice is not used
    UploadWorker::Job job;
    job.kind = UploadWorker::Kind::UsbLinkTest;
    // No new folder is made: the test reuses whatever uploadSourceDir the document holds, and a
    // failing test removes that folder if it is empty. Timeouts and onFile keep their defaults.
    job.uploadDir = doc.uploadSourceDir;
    job.makeUsbLink = parts.makeUsbLink;
    doc.uploadDir = doc.uploadSourceDir;
    if (!worker.start(std::move(job))) return UploadStart::Cancelled;
    doc.uploadThread = worker.thread();
    return UploadStart::Started;
}

std::vector<std::string> serialPortCandidates(const std::string& devDir) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code form means a missing or unreadable devDir yields an empty list instead of
    // throwing.
    for (const auto& e : std::filesystem::directory_iterator(devDir, ec)) {
        const std::string n = e.path().filename().string();
        for (const char* prefix : {"ttyS", "ttyUSB", "ttyACM"})
            if (n.rfind(prefix, 0) == 0 && n.size() > std::char_traits<char>::length(prefix)) names.push_back(n);
    }
    std::sort(names.begin(), names.end(), naturalLess);
    std::string dir = devDir;
    // A single '/' is added only when devDir does not already end with one.
    if (dir.empty() || dir.back() != '/') dir += '/';
    for (std::string& n : names) n = dir + n;
    return names;
}

}  // namespace fv
