#pragma once
// fibrovue-cli report: the batch report of trace files as a PDF, drawn without a display.

#include <string>
#include <vector>

namespace fv::cli {

inline constexpr const char* kReportHelp =
    "usage: fibrovue-cli report OUT.pdf FILE... [--compact|--normal] [--no-fileinfo] [--no-traceinfo]\n"
    "                           [--no-trace] [--no-grid] [--no-markers] [--no-markerinfo] [--no-events]\n"
    "Writes the report pages of the FILEs, ordered by file name as batch printing orders them,\n"
    "to OUT.pdf (A4 portrait). The sections default to the configuration file's print options\n"
    "(quarloConfig.ini); each --no-... leaves one out, --compact puts four report pages on a\n"
    "sheet and --normal one. A FILE that cannot be read is reported and skipped. OUT.pdf is\n"
    "replaced only when the whole file was written. Exit status 0 when every FILE printed,\n"
    "1 when some did not or nothing could be written, 2 for a usage error.\n";

// argc/argv are the program's own, for the drawing layer.
int cmdReport(const std::vector<std::string>& args, int argc, char** argv);

}  // namespace fv::cli
