/*
 * Names, creates and fills the dated upload folder. The folder name is formatted from a
 * broken-down time and the folder is made with mkdir. Each received file is written in full under
 * a temporary name in the same folder and then renamed to its final name. A failure removes the
 * temporary file.
 */
#include "upload/UploadFolder.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fv {

std::string uploadFolderName(const std::tm& t) {
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets. The 64-byte buffer holds the
    // 21 characters of ordinary values.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d___%02d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

std::string uploadFolderPath(const std::string& parent, const std::tm& local) {
    return parent + "/" + uploadFolderName(local) + "/";
}

// The mode is reduced by the user's umask. The call fails if the path already exists, so an
// earlier folder is never reused.
bool createUploadFolder(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }

void removeUploadFolderIfEmpty(const std::string& path) {
    // rmdir refuses a folder that holds anything, which is the rule.
    ::rmdir(path.c_str());
}

std::string uploadFilePath(const std::string& dir, std::string_view name) {
    std::string p = dir;
    if (p.empty() || p.back() != '/') p += '/';
    p += name;
    return p;
}

SaveResult saveUploadedFile(const std::string& dir, std::string_view name, std::span<const uint8_t> data) {
    // A fresh name beside the final one; created with 0666 so the user's umask applies.
    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    // O_EXCL never opens an existing file, so each collision takes the next counter value, up to
    // 100 tries. Any error other than EEXIST stops the loop at once.
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = uploadFilePath(dir, ".upload-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    // errno is still that of the last failed open: a full disk or quota counts as a write failure,
    // anything else as not created.
    if (fd < 0) return errno == ENOSPC || errno == EDQUOT ? SaveResult::WriteFailed : SaveResult::NotCreated;
    size_t done = 0;
    bool ok = true;
    while (ok && done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n > 0) done += size_t(n);
        else if (n < 0 && errno == EINTR) continue;
        else ok = false;
    }
    // close can report a write error deferred by the system, so its result counts as well.
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(temp.c_str());
        return SaveResult::WriteFailed;
    }
    // The temporary file is in the same folder, so rename replaces any existing file of that name
    // in a single step.
    if (::rename(temp.c_str(), uploadFilePath(dir, name).c_str()) != 0) {
        ::unlink(temp.c_str());
        return SaveResult::NotCreated;  // e.g. the name is a folder's
    }
    return SaveResult::Saved;
}

}  // namespace fv
