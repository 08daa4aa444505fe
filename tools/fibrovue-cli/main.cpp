// fibrovue-cli: batch work on trace files without the desktop program.
// Exit status: 0 success, 1 some file failed, 2 usage error or not a trace file.

#include "document/GbkText.h"
#include "ReportCommand.h"
#include "TraceJson.h"
#include "UploadCommand.h"

#include "document/CQUARLODoc.h"
#include "document/ClipNotice.h"
#include "document/Prompts.h"
#include "document/ScanCommand.h"
#include "sorfile/bellcorefile.h"
#include "synth/TraceSynth.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fv::cli {
namespace {

// Exit statuses shared by every command here: 0 success, 1 run failure, 2 usage error or unusable
// input.
constexpr int kExitOk = 0, kExitFailed = 1, kExitUsage = 2;

// Messages of the core go to standard error; questions take their default answer.
class ConsolePrompts : public Prompts {
public:
    bool quiet = false;
    PromptAnswer message(std::string_view text, std::string_view caption, PromptButtons buttons) override {
        if (!quiet) std::cerr << caption << ": " << text << "\n";
        return buttons == PromptButtons::Ok || buttons == PromptButtons::OkCancel ? PromptAnswer::Ok
                                                                                  : PromptAnswer::No;
    }
    std::vector<std::string> chooseOpenFiles(std::string_view, const std::vector<FileFilter>&, bool) override {
        return {};
    }
    std::string chooseSavePath(std::string_view, std::string_view, const std::vector<FileFilter>&) override {
        return {};
    }
    std::string chooseFolder(std::string_view) override { return {}; }
};

// The general help, printed to stdout for --help and to stderr when the command is missing or
// unknown.
const char* kUsage =
    "usage: fibrovue-cli COMMAND [ARGS]\n"
    "commands:\n"
    "  info FILE                 parameters, fields, blocks, checksum and events as JSON\n"
    "  events FILE [--csv]       the event list (JSON, or CSV with a header row)\n"
    "  points FILE               CSV distance_km,level_db, one row per point\n"
    "  resave IN OUT             open IN and save it to OUT through our writer\n"
    "  synth OUT [--preset NAME] [--points N] [--seed S]\n"
    "                            write a synthetic trace\n"
    "  check FILE...             OK or the reason, one line per file\n"
    "  report OUT.pdf FILE... [--compact] [--no-SECTION...]\n"
    "                            the report pages of the files as one PDF\n"
    "  scan FILE [--json|--csv] [--save OUT] [--loss-threshold DB] [--reflectance-threshold DB]\n"
    "       [--end-threshold DB]\n"
    "                            detect the events anew and print them; --save writes the result\n"
    "  upload (--serial DEVICE | --usb [VID:PID]) PARENT_DIR\n"
    "                            fetch the instrument's files into a new dated folder\n"
    "Each command takes --help; --version prints the version.\n";

struct CommandHelp {
    const char* name;
    const char* text;
};
// Per-command help, looked up by name in usage() and main(). The report and upload commands keep
// their help text in their own files.
const CommandHelp kHelp[] = {
    {"info", "usage: fibrovue-cli info FILE\n"
             "Opens FILE as the desktop program does and prints one JSON object: file, pointCount,\n"
             "spacingKm, totalLengthKm, params, gen, sup, fxd, blocks, checksum and events.\n"},
    {"events", "usage: fibrovue-cli events FILE [--csv]\nThe event list as JSON, or CSV with a header row.\n"},
    {"points", "usage: fibrovue-cli points FILE\nCSV distance_km,level_db, one row per point.\n"},
    {"resave", "usage: fibrovue-cli resave IN OUT\n"
               "Opens IN and saves it to OUT with our writer, markers as stored. OUT is replaced\n"
               "only when the whole file was written.\n"},
    {"synth", "usage: fibrovue-cli synth OUT [--preset NAME] [--points N] [--seed S]\n"
              "Writes a synthetic trace. The same options give the same bytes.\n"},
    {"scan", "usage: fibrovue-cli scan FILE [--json|--csv] [--save OUT] [--loss-threshold DB]\n"
             "                          [--reflectance-threshold DB] [--end-threshold DB]\n"
             "Runs the automatic event detector on FILE's levels and prints the events it finds,\n"
             "as JSON (the default) or CSV with a header row. --save OUT writes the trace with the\n"
             "new events to OUT; OUT is replaced only when the whole file was written.\n"
             "The detector takes the smallest step loss, the faintest reflectance and the end loss\n"
             "from FILE's own thresholds; the options stand in for them (loss 0.005 to 2 dB,\n"
             "reflectance 20 to 80 dB either sign, end 0.5 to 65 dB).\n"},
    {"check", "usage: fibrovue-cli check FILE...\n"
              "One line per file: OK or why it is refused. Exit status 0 when all are readable.\n"},
};

// Looks at every argument, so "info FILE --help" prints the help instead of opening FILE.
bool wantsHelp(const std::vector<std::string>& args) {
    for (const auto& a : args)
        if (a == "--help" || a == "-h") return true;
    return false;
}

// Prints the problem, then the matching entry of kHelp if there is one. Report and upload have
// none here.
int usage(const std::string& command, const std::string& problem) {
    std::cerr << "fibrovue-cli " << command << ": " << problem << "\n";
    for (const auto& h : kHelp)
        if (command == h.name) std::cerr << h.text;
    return kExitUsage;
}

// What the reader had to leave out of a file, for the user.
std::string clippedText(uint32_t clipped) {
    // Joins the clip notices with "; " and appends whether saving keeps or loses the clipped part,
    // as decided by clipLosesData. For example, two notices give "A; B; saving keeps it".
    std::string text;
    for (TextId id : clipNoticeItems(clipped)) text += (text.empty() ? "" : "; ") + std::string(englishTextOf(id));
    return text + (clipLosesData(clipped) ? "; saving loses it" : "; saving keeps it");
}

// Why the document could not open a file.
std::string openFailure(const CQUARLODoc& doc) {
    // Maps the document's last open result to a sentence. CannotOpen adds the system's error text.
    switch (doc.lastOpenResult) {
        case OpenResult::NotTraceFile: return "not a trace file (the name must end in sor or SOR)";
        case OpenResult::CannotOpen: return std::string("cannot be opened for reading: ") + doc.lastOpenError;
        case OpenResult::WrongFormat: return "not an issue-2 trace file, or no trace in it";
        default: return "refused";
    }
}

// Opens a file as the program does, the path taken exactly as given; on failure says why
// and gives the exit status. A file the reader had to clip opens, with a warning.
struct Session {
    // prompts is declared before doc, so it is constructed first and can be handed to
    // CQUARLODoc::create during doc's initialization.
    ConsolePrompts prompts;
    std::unique_ptr<CQUARLODoc> doc = CQUARLODoc::create(prompts);

    int open(const char* command, const std::string& path) {
        // Keeps the core from printing its own message about the failure.
        prompts.quiet = true;  // the cause is told below, once
        const int opened = doc->openTraceFile(path, PathForm::Exact);
        prompts.quiet = false;
        // A nonzero result means the file opened. A clipped file still counts as success, with a
        // warning only.
        if (opened) {
            if (trace().clipped)
                std::cerr << "fibrovue-cli " << command << ": " << path << ": clipped: " << clippedText(trace().clipped)
                          << "\n";
            return kExitOk;
        }
        std::cerr << "fibrovue-cli " << command << ": " << path << ": " << openFailure(*doc) << "\n";
        // Files that are not traces, are in the wrong format or do not exist give status 2. Other
        // failures, such as a file that cannot be read, give 1.
        switch (doc->lastOpenResult) {
            case OpenResult::NotTraceFile:
            case OpenResult::WrongFormat:
            case OpenResult::NoFile: return kExitUsage;
            default: return kExitFailed;
        }
    }
    TraceSlot& trace() { return doc->currentTrace(); }
};

void printJson(const Json& j) {
    // Indent of one space, non-ASCII kept as UTF-8. error_handler_t::replace substitutes U+FFFD
    // for invalid UTF-8 from decoded text instead of throwing.
    std::string text = j.dump(1, ' ', false, Json::error_handler_t::replace);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

int cmdInfo(const std::vector<std::string>& args) {
    if (args.size() != 1) return usage("info", "needs exactly one FILE");
    Session s;
    if (int rc = s.open("info", args[0])) return rc;
    const TraceSlot& t = s.trace();
    // A view over the raw bytes the document read. The block map and checksum are decoded from it,
    // not from the parsed trace.
    const std::span<const uint8_t> file(s.doc->fileBuffer, s.doc->fileLength);
    SorMap map;
    decodeMap(file, map);
    Json j{{"file", t.path},
           {"pointCount", t.pointCount},
           {"spacingKm", t.spacingKm},
           {"totalLengthKm", t.totalLengthKm},
           {"originKm", t.originKm},
           {"params", toJson(t.params)},
           {"gen", toJson(t.gen)},
           {"sup", toJson(t.sup)},
           {"fxd", toJson(t.fxd)},
           {"blocks", blocksJson(map)},
           {"checksum", checksumJson(map, file)},
           {"clipped", t.clipped != 0},
           {"events", eventsJson(t)}};
    printJson(j);
    return kExitOk;
}

// The event list as JSON, or as CSV with a header row.
void printEvents(const TraceSlot& t, bool csv) {
    // The JSON form is the same one info prints under "events".
    if (!csv) {
        printJson(eventsJson(t));
        return;
    }
    std::printf("number,type,endFlag,distanceKm,level,reflectance,loss,attenuation,cumulativeLoss,"
                "m1,m2,m3,m4,m5,time,pointIndex,comment\n");
    for (int i = 0; i < t.eventCount; ++i) {
        const TraceEvent& e = t.events[i];
        std::string comment = gbkFieldText(e.comment);
        std::string quoted = "\"";
        // The comment is always quoted and inner quotes are doubled, as in standard CSV, so commas
        // or quotes in it cannot shift columns. For example, say "5" becomes "say ""5""".
        for (char c : comment) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        quoted += "\"";
        // %.9g prints nine significant digits, enough for every float to read back to the same
        // value.
        std::printf("%d,%d,%d,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%d,%d,%d,%d,%d,%d,%d,%s\n", e.number, e.type,
                    e.endFlag, e.distanceKm, e.level, e.reflectance, e.loss, e.attenuation, e.cumulativeLoss,
                    e.markers[0], e.markers[1], e.markers[2], e.markers[3], e.markers[4], e.time, e.pointIndex,
                    quoted.c_str());
    }
}

// --csv and --json may both appear; the last one wins.
int cmdEvents(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    bool csv = false;
    for (const auto& a : args) {
        if (a == "--csv") csv = true;
        else if (a == "--json") csv = false;
        else if (a.rfind("--", 0) == 0) return usage("events", "unknown option " + a);
        else files.push_back(a);
    }
    if (files.size() != 1) return usage("events", "needs exactly one FILE");
    Session s;
    if (int rc = s.open("events", files[0])) return rc;
    printEvents(s.trace(), csv);
    return kExitOk;
}

int cmdPoints(const std::vector<std::string>& args) {
    if (args.size() != 1) return usage("points", "needs exactly one FILE");
    Session s;
    if (int rc = s.open("points", args[0])) return rc;
    const TraceSlot& t = s.trace();
    std::string out = "distance_km,level_db\n";
    // The rows are built in one string and written with a single fwrite. About 24 bytes per row is
    // reserved to avoid regrowing it.
    out.reserve(size_t(t.pointCount) * 24 + 32);
    char line[64];
    for (int i = 0; i < t.pointCount; ++i) {
        int n = std::snprintf(line, sizeof line, "%.9g,%.9g\n", t.distance[i], t.level[i]);
        out.append(line, size_t(n));
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return kExitOk;
}

// Writes the session's trace, read from `in`, to `out`, with the command's name in its messages.
int saveCopy(const char* command, Session& s, const std::string& in, const std::string& out) {
    TraceSlot& t = s.trace();
    if (clipLosesData(t.clipped))
        std::cerr << "fibrovue-cli " << command << ": " << in << ": the copy leaves out what was clipped\n";
    std::string error;
    if (!s.doc->saveTraceFile(t, out, error)) {
        std::cerr << "fibrovue-cli " << command << ": " << error << "\n";
        return kExitFailed;
    }
    return kExitOk;
}

int cmdResave(const std::vector<std::string>& args) {
    if (args.size() != 2) return usage("resave", "needs IN and OUT");
    Session s;
    if (int rc = s.open("resave", args[0])) return rc;
    return saveCopy("resave", s, args[0], args[1]);
}

// A threshold given on the command line, within the range the detector takes.
struct ThresholdOption {
    const char* name;
    double lowest, highest;  // of its magnitude, dB
    std::optional<float> value;
};

// %g drops trailing zeros, so the ranges read 0.005 and 65 rather than 0.005000 and 65.000000.
std::string formatDb(double db) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", db);
    return text;
}

int cmdScan(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    std::string out;
    bool csv = false;
    ThresholdOption loss{"--loss-threshold", 0.005, 2, {}}, reflectance{"--reflectance-threshold", 20, 80, {}},
        end{"--end-threshold", 0.5, 65, {}};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--csv") csv = true;
        else if (a == "--json") csv = false;
        else if (a == "--save") {
            if (i + 1 >= args.size() || args[i + 1].empty()) return usage("scan", "--save needs OUT");
            out = args[++i];
        } else if (ThresholdOption* t = a == loss.name ? &loss : a == reflectance.name ? &reflectance
                                                             : a == end.name        ? &end
                                                                                    : nullptr) {
            // The option name matched one of the three; its value is the next argument.
            char* rest = nullptr;
            const double db = i + 1 < args.size() ? std::strtod(args[i + 1].c_str(), &rest) : 0;
            // The whole argument must parse as a number. The checks are written as !(x >= lo) so
            // that a NaN, which fails every comparison, is refused. For example, "-30" for
            // reflectance is accepted as 30, while "0.001" for loss is refused.
            if (i + 1 >= args.size() || rest == args[i + 1].c_str() || *rest != 0 || !(std::fabs(db) >= t->lowest) ||
                !(std::fabs(db) <= t->highest))
                return usage("scan", std::string(t->name) + " needs DB between " + formatDb(t->lowest) + " and " +
                                         formatDb(t->highest));
            // Only the magnitude is kept, so either sign gives the same threshold.
            t->value = float(std::fabs(db));
            ++i;
        } else if (a.rfind("--", 0) == 0) return usage("scan", "unknown option " + a);
        else files.push_back(a);
    }
    if (files.size() != 1) return usage("scan", "needs exactly one FILE");
    Session s;
    if (int rc = s.open("scan", files[0])) return rc;
    TraceSlot& t = s.trace();
    // The detector reads the trace's own thresholds; the options stand in for them for this scan.
    if (loss.value) t.params.lossThresholdDb = *loss.value;
    if (reflectance.value) t.params.reflThresholdDb = *reflectance.value;
    if (end.value) t.params.endThresholdDb = *end.value;
    // scanSlot replaces the slot's events. Those new events are what is printed and, with --save,
    // what is written.
    scanSlot(t);
    printEvents(t, csv);
    if (out.empty()) return kExitOk;
    return saveCopy("scan", s, files[0], out);
}

// Base 10, and the whole text must be consumed. errno catches out-of-range values. Empty text is
// refused first, because strtoll would otherwise return 0 with end already at the terminator.
bool parseInt(const std::string& text, long long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && *end == 0;
}

int cmdSynth(const std::vector<std::string>& args) {
    SynthOptions options;
    std::string out;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // On success it advances i past the value, so the main loop does not read it again as OUT.
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        std::string v;
        long long n = 0;
        if (a == "--preset") {
            if (!value(options.preset)) return usage("synth", "--preset needs a NAME");
        } else if (a == "--points") {
            if (!value(v) || !parseInt(v, n) || n < 2 || n > kMaxPoints)
                return usage("synth", "--points needs a number from 2 to 128000");
            options.points = int(n);
        } else if (a == "--seed") {
            // A negative seed is refused before the cast, which would otherwise wrap it to a huge
            // unsigned value.
            if (!value(v) || !parseInt(v, n) || n < 0) return usage("synth", "--seed needs a non-negative number");
            options.seed = uint64_t(n);
        } else if (a.rfind("--", 0) == 0) {
            return usage("synth", "unknown option " + a);
        } else if (out.empty()) {
            out = a;
        } else {
            return usage("synth", "only one OUT");
        }
    }
    if (out.empty()) return usage("synth", "needs OUT");
    Session s;
    // The synthetic trace is built in the document's scratch slot; no file is opened.
    TraceSlot& slot = s.doc->scratch;
    SynthResult r = synthesizeTrace(options, slot);
    // A synthesis failure is a usage error and lists every preset name after the message.
    if (!r.ok) {
        std::string names;
        for (const auto& p : synthPresetNames()) names += " " + p;
        return usage("synth", r.error + " (presets:" + names + ")");
    }
    std::string error;
    if (!s.doc->saveTraceFile(slot, out, error)) {
        std::cerr << "fibrovue-cli synth: " << error << "\n";
        return kExitFailed;
    }
    return kExitOk;
}

// Each file gets a fresh Session, so nothing carries over from one file to the next. Every file is
// checked even after a failure, and any failure makes the status 1.
int cmdCheck(const std::vector<std::string>& args) {
    if (args.empty()) return usage("check", "needs at least one FILE");
    int rc = kExitOk;
    for (const auto& path : args) {
        Session s;
        s.prompts.quiet = true;
        std::string reason;
        if (s.doc->openTraceFile(path, PathForm::Exact)) {
            const uint32_t clipped = s.trace().clipped;
            reason = clipped ? "OK (clipped: " + clippedText(clipped) + ")" : "OK";
        } else {
            rc = kExitFailed;
            reason = openFailure(*s.doc);
        }
        std::printf("%s: %s\n", path.c_str(), reason.c_str());
    }
    return rc;
}

}  // namespace
}  // namespace fv::cli

// The command is the first argument and the rest go to the command. Without a command, the usage
// goes to stderr with status 2; asked for help, it goes to stdout with status 0.
int main(int argc, char** argv) {
    using namespace fv::cli;
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    const std::string command = argv[1];
    if (command == "--version") {
        std::printf("fibrovue-cli %s\n", FIBROVUE_VERSION);
        return kExitOk;
    }
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    // Report and upload are checked first because kHelp has no entry for them. An unknown command
    // asking for help falls through to the unknown-command error.
    if (wantsHelp(args)) {
        if (command == "report") {
            std::fputs(kReportHelp, stdout);
            return kExitOk;
        }
        if (command == "upload") {
            std::fputs(kUploadHelp, stdout);
            return kExitOk;
        }
        for (const auto& h : kHelp)
            if (command == h.name) {
                std::fputs(h.text, stdout);
                return kExitOk;
            }
    }
    if (command == "info") return cmdInfo(args);
    if (command == "events") return cmdEvents(args);
    if (command == "points") return cmdPoints(args);
    if (command == "resave") return cmdResave(args);
    if (command == "synth") return cmdSynth(args);
    if (command == "check") return cmdCheck(args);
    if (command == "scan") return cmdScan(args);
    // Report also receives the raw argc and argv besides the parsed arguments.
    if (command == "report") return cmdReport(args, argc, argv);
    if (command == "upload") return cmdUpload(args);
    std::fprintf(stderr, "fibrovue-cli: unknown command %s\n%s", command.c_str(), kUsage);
    return kExitUsage;
}
