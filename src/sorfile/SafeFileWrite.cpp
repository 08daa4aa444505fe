#include "sorfile/SafeFileWrite.h"

#include "document/TextTable.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fv {
namespace {

constexpr int kMaxLinkHops = 40;  // as the system's own limit for a path
// The old contents are held while a file is rewritten in place; a trace file is far smaller.
constexpr off_t kMaxInPlaceSize = off_t(64) << 20;

int systemMakeTemp(char* pathTemplate) { return ::mkstemp(pathTemplate); }
ssize_t systemWriteAt(int fd, const void* data, size_t size, off_t offset) { return ::pwrite(fd, data, size, offset); }
int systemReserve(int fd, off_t offset, off_t length) { return ::posix_fallocate(fd, offset, length); }
int systemSync(int fd) { return ::fsync(fd); }

bool writeAllAt(const FileSystemCalls& calls, int fd, std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = calls.writeAt(fd, bytes.data() + done, bytes.size() - done, off_t(done));
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (w == 0) {
            errno = ENOSPC;
            return false;
        }
        done += size_t(w);
    }
    return true;
}

}  // namespace

std::string systemErrorText(int err) {
    const std::pair<int, TextId> known[] = {
        {ENOSPC, kTextNoSpace},         {EACCES, kTextPermissionDenied}, {EPERM, kTextPermissionDenied},
        {EROFS, kTextReadOnlyFileSystem}, {EDQUOT, kTextQuotaExceeded},  {EIO, kTextInputOutputError},
        {ENAMETOOLONG, kTextNameTooLong}, {ELOOP, kTextLinkLoop},        {EISDIR, kTextIsFolder},
        {ENOENT, kTextNoSuchFile},
    };
    for (const auto& [code, text] : known)
        if (code == err) return textOf(text);
    return textOf(kTextSystemError) + std::to_string(err);
}

namespace {

// "path: reason (system reason)", all in the program's language.
std::string describe(const std::string& path, TextId reason, int err) {
    std::string text = path + ": " + textOf(reason);
    if (err != 0) text += " (" + systemErrorText(err) + ")";
    return text;
}

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The name a write really goes to: a symbolic link is followed link by link to the name it
// points at, which need not exist yet (a dangling link gets its file). false on a loop.
bool followLinks(std::string& path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        char to[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), to, sizeof to - 1);
        if (n <= 0) return true;
        const std::string next(to, size_t(n));
        path = next.front() == '/' ? next : folderOf(path) + "/" + next;
    }
    return false;
}

bool readAllAt(int fd, std::vector<uint8_t>& into) {
    size_t done = 0;
    while (done < into.size()) {
        const ssize_t r = ::pread(fd, into.data() + done, into.size() - done, off_t(done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += size_t(r);
    }
    return true;
}

// The folder takes no new file, so the target itself is rewritten. Nothing of it changes
// until its new length is known to fit: the process's file-size limit is checked and any
// growth reserved on the disk first. Should a write fail all the same (an error of the
// device), the old contents, read beforehand, are written back.
bool writeInPlace(const std::string& target, const struct stat& existing, std::span<const uint8_t> bytes,
                  std::string& error, const FileSystemCalls& calls) {
    const off_t oldSize = existing.st_size;
    const off_t newSize = off_t(bytes.size());
    if (oldSize > kMaxInPlaceSize) {
        error = describe(target, kTextInPlaceUnsafe, EFBIG);
        return false;
    }
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        rlim_t(std::max(oldSize, newSize)) > limit.rlim_cur) {
        error = describe(target, kTextInPlaceUnsafe, EFBIG);
        return false;
    }
    const int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        error = describe(target, kTextCannotOpenForWriting, errno);
        return false;
    }
    std::vector<uint8_t> old(static_cast<size_t>(oldSize));
    if (!readAllAt(fd, old)) {
        error = describe(target, kTextInPlaceUnsafe, errno);
        ::close(fd);
        return false;
    }
    if (newSize > oldSize) {
        const int err = calls.reserve(fd, oldSize, newSize - oldSize);
        if (err != 0) {
            // The reservation may have lengthened the file; its bytes are still the old ones.
            if (::ftruncate(fd, oldSize) != 0) {
                // nothing more can be done; the old bytes are in place
            }
            error = describe(target, kTextInPlaceUnsafe, err);
            ::close(fd);
            return false;
        }
    }
    bool ok = writeAllAt(calls, fd, bytes) && (newSize >= oldSize || ::ftruncate(fd, newSize) == 0) &&
              calls.sync(fd) == 0;
    if (!ok) {
        const int err = errno;
        const bool restored = writeAllAt(calls, fd, old) && ::ftruncate(fd, oldSize) == 0 && calls.sync(fd) == 0;
        error = describe(target, restored ? kTextInPlaceFailedRestored : kTextInPlaceFailedNotRestored, err);
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = describe(target, kTextInPlaceFailedNotRestored, errno);
    }
    return ok;
}

// mkstemp makes files readable by their owner only; a new trace gets the usual bits.
mode_t currentUmask() {
    mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

}  // namespace

FileSystemCalls systemFileCalls() { return {systemMakeTemp, systemWriteAt, systemReserve, systemSync}; }

bool writeFileSafely(const std::string& path, std::span<const uint8_t> bytes, std::string& error) {
    return writeFileSafely(path, bytes, error, systemFileCalls());
}

bool writeFileSafely(const std::string& path, std::span<const uint8_t> bytes, std::string& error,
                     const FileSystemCalls& calls) {
    std::string target = path;
    if (!followLinks(target)) {
        error = describe(path, kTextCannotOpenForWriting, ELOOP);
        return false;
    }
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        error = describe(target, kTextNotRegularFile, 0);
        return false;
    }
    if (exists && !isWritableFile(target)) {
        error = describe(target, kTextFileReadOnly, 0);
        return false;
    }

    std::string temp = target + ".XXXXXX";
    const int fd = calls.makeTemp(temp.data());
    if (fd < 0) {
        const int err = errno;
        const bool folderRefuses = err == EACCES || err == EPERM || err == EROFS;
        if (exists && folderRefuses) return writeInPlace(target, existing, bytes, error, calls);
        error = describe(target, folderRefuses ? kTextFolderNotWritable : kTextNoTemporaryFile, err);
        return false;
    }
    // The replacement takes the old file's owner and group where the process may give
    // them (only root may give a file away), then its bits: changing the owner clears the
    // set-id bits. Other hard links to the old file keep the old contents: the rename
    // gives this name a new file and leaves theirs alone.
    bool ok = true;
    if (exists && ::fchown(fd, existing.st_uid, existing.st_gid) != 0 && errno != EPERM) ok = false;
    const mode_t mode = exists ? (existing.st_mode & 07777) : (0666 & ~currentUmask());
    ok = ok && ::fchmod(fd, mode) == 0 && writeAllAt(calls, fd, bytes) && calls.sync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        error = describe(target, kTextWriteFailedFileKept, err);
    }
    return ok;
}

bool isWritableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) != 0 &&
           ::access(path.c_str(), W_OK) == 0;
}

long readWholeFile(const char* path, std::span<uint8_t> buffer, bool& truncated, std::string* error) {
    truncated = false;
    auto fail = [&](int err) {
        if (error) {
            switch (err) {
            case ENOENT: *error = "not found"; break;
            case EACCES:
            case EPERM: *error = "permission denied"; break;
            case EISDIR: *error = "is a folder"; break;
            default: *error = std::strerror(err); break;
            }
        }
        return -1L;
    };
    // Non-blocking, so that a pipe or a device named like a trace file cannot hang the
    // program in open(); it is refused below, and regular files read as usual.
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode)) return fail(EISDIR);
        if (error) *error = "not a regular file";
        return -1;
    }
    size_t got = 0;
    while (got < buffer.size()) {
        ssize_t r = ::read(fd, buffer.data() + got, buffer.size() - got);
        if (r < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            return fail(err);
        }
        if (r == 0) break;
        got += size_t(r);
    }
    if (got == buffer.size()) {
        uint8_t probe;
        ssize_t r;
        do r = ::read(fd, &probe, 1); while (r < 0 && errno == EINTR);
        truncated = r > 0;
    }
    ::close(fd);
    return long(got);
}

}  // namespace fv
