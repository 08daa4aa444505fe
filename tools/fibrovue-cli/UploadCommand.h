#pragma once
// fibrovue-cli upload: the instrument's files into a new dated folder, without a window.

#include <string>
#include <vector>

namespace fv::cli {

extern const char* const kUploadHelp;
// Exit status 0 when the upload completed, 1 when it ended in a failure state, 2 on a
// usage error.
int cmdUpload(const std::vector<std::string>& args);

}  // namespace fv::cli
