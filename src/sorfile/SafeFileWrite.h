#pragma once
// Writing a whole file so that a failure never leaves a half-written or lost file.

#include <cstdint>
#include <span>
#include <string>
#include <sys/types.h>

namespace fv {

// The system calls a safe write makes, replaceable so that tests can make any of them fail
// (a full disk, a folder that refuses new files).
struct FileSystemCalls {
    int (*makeTemp)(char* pathTemplate);                                  // mkstemp
    ssize_t (*writeAt)(int fd, const void* data, size_t size, off_t offset);  // pwrite
    int (*reserve)(int fd, off_t offset, off_t length);                   // posix_fallocate: 0 or an error number
    int (*sync)(int fd);                                                  // fsync
};
// The real ones.
FileSystemCalls systemFileCalls();

// Writes `bytes` to `path`. A symbolic link is followed to the name it points at, a
// dangling one included, so the link stays. A read-only file or anything but a regular
// file is refused. The bytes go into a temporary file in the target's folder, with the
// existing file's owner and group (where the process may set them) and permission bits,
// which is then renamed over the target. Where no file can be made in the folder but the
// existing file can be written, the file is rewritten in place, only after its room has
// been reserved, and its old contents are put back when a write fails all the same. On
// failure returns false and `error` names the path and the reason (text table); the
// existing file is left as it was wherever the system allows.
bool writeFileSafely(const std::string& path, std::span<const uint8_t> bytes, std::string& error);
bool writeFileSafely(const std::string& path, std::span<const uint8_t> bytes, std::string& error,
                     const FileSystemCalls& calls);

// true when the existing regular file at `path` may be rewritten: the process may write it
// and it carries at least one write permission bit (a file its owner made read-only stays
// untouched even for a process that could override the bits).
bool isWritableFile(const std::string& path);
// The system's reason for error number err in the program's language: the common reasons
// by name, any other by its number.
std::string systemErrorText(int err);

// Reads a whole file into `buffer`. Returns the number of bytes read, or -1 when it cannot
// be opened or read (`error`, when given, says why: "not found", "permission denied", "is
// a folder", "not a regular file" or the system's text); `truncated` is set when the file
// is larger than the buffer. Never blocks on a pipe or device. Allocates nothing unless it
// fails.
long readWholeFile(const char* path, std::span<uint8_t> buffer, bool& truncated, std::string* error = nullptr);

}  // namespace fv
