#pragma once
// The dated folder an upload fills, and how a received file gets into it: written beside
// under a temporary name and renamed, so that no file of a wrong size ever carries the
// instrument's name.

#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>

namespace fv {

// "%04d-%02d-%02d___%02d-%02d-%02d" of a local time.
std::string uploadFolderName(const std::tm& local);
// The chosen folder, '/', the dated name and '/': a root "/" gives "//name/", still a
// folder path the system accepts.
std::string uploadFolderPath(const std::string& parent, const std::tm& local);
// Creates the folder; false when it cannot be made (it exists already, no permission).
bool createUploadFolder(const std::string& path);
// Removes the folder when nothing is in it; a folder with files stays.
void removeUploadFolderIfEmpty(const std::string& path);

enum class SaveResult { Saved, NotCreated, WriteFailed };

// Saves `data` as `name` in `dir` (a name already made safe). An existing file of that
// name is replaced. NotCreated: the file could not be created (skipped, the upload goes
// on); WriteFailed: it could not be written whole (a full disk), nothing is left behind.
SaveResult saveUploadedFile(const std::string& dir, std::string_view name, std::span<const uint8_t> data);

// The folder path joined with a name, with one '/' between them.
std::string uploadFilePath(const std::string& dir, std::string_view name);

}  // namespace fv
