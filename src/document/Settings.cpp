#include "document/Settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fv {
namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// A settings file is a few hundred bytes; more than this is not read, so that a huge file
// cannot slow start-up.
constexpr size_t kMaxConfigBytes = size_t(1) << 20;

enum class ConfigFile { Missing, Read, Unusable };

// The lines of the file, from at most its first kMaxConfigBytes. A pipe, a device or a
// folder under the name gives no lines and never blocks; it, and a file longer than the
// limit, is Unusable: read as far as that, never written back.
ConfigFile readLines(const std::string& file, std::vector<std::string>& lines) {
    lines.clear();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? ConfigFile::Missing : ConfigFile::Unusable;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ConfigFile::Unusable;
    }
    std::string text(std::min<size_t>(size_t(std::max<off_t>(st.st_size, 0)), kMaxConfigBytes), '\0');
    size_t got = 0;
    while (got < text.size()) {
        const ssize_t r = ::read(fd, text.data() + got, text.size() - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += size_t(r);
    }
    ::close(fd);
    text.resize(got);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return size_t(st.st_size) > kMaxConfigBytes ? ConfigFile::Unusable : ConfigFile::Read;
}

// A section header "[name]" gives its name; anything else gives nothing.
bool sectionName(std::string_view line, std::string_view& name) {
    line = trim(line);
    if (line.size() < 2 || line.front() != '[') return false;
    size_t close = line.find(']');
    if (close == std::string_view::npos) return false;
    name = trim(line.substr(1, close - 1));
    return true;
}

bool keyOf(std::string_view line, std::string_view& key, std::string_view& value) {
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    key = trim(line.substr(0, eq));
    value = trim(line.substr(eq + 1));
    return true;
}

int32_t leadingInt(std::string_view v) {
    size_t i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
    int64_t n = 0;
    bool any = false;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
        any = true;
        if (n < 0x7fffffff) n = n * 10 + (v[i] - '0');
    }
    if (!any) return 0;
    if (n > 0x7fffffff) n = 0x7fffffff;
    return int32_t(negative ? -n : n);
}

std::string currentDirFile() {
    char buf[4096];
    if (!getcwd(buf, sizeof buf)) return kConfigFileName;
    return std::string(buf) + "/" + kConfigFileName;
}

std::string userDir() {
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::string(x) + "/Fibrovue";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.config/Fibrovue";
    return {};
}

bool fileExists(const std::string& p) { return access(p.c_str(), F_OK) == 0; }

int32_t profileInt(const std::vector<std::string>& lines, std::string_view section, std::string_view key,
                   int32_t defaultValue) {
    bool inSection = false;
    for (const auto& l : lines) {
        std::string_view name, k, v;
        if (sectionName(l, name)) {
            inSection = equalsNoCase(name, section);
        } else if (inSection && keyOf(l, k, v) && equalsNoCase(k, key)) {
            return leadingInt(v);
        }
    }
    return defaultValue;
}

}  // namespace

int32_t readProfileInt(const std::string& file, std::string_view section, std::string_view key,
                       int32_t defaultValue) {
    std::vector<std::string> lines;
    readLines(file, lines);
    return profileInt(lines, section, key, defaultValue);
}

bool writeProfileString(const std::string& file, std::string_view section, std::string_view key,
                        std::string_view value) {
    std::vector<std::string> lines;
    // Rewriting a file that was not read whole would lose the rest of it.
    if (readLines(file, lines) == ConfigFile::Unusable) return false;
    std::string entry = std::string(key) + "=" + std::string(value);
    int sectionLine = -1, lastInSection = -1;
    bool inSection = false, done = false;
    for (size_t i = 0; i < lines.size() && !done; ++i) {
        std::string_view name, k, v;
        if (sectionName(lines[i], name)) {
            if (inSection) break;  // the section ended without the key
            inSection = equalsNoCase(name, section);
            if (inSection) sectionLine = lastInSection = int(i);
        } else if (inSection) {
            if (keyOf(lines[i], k, v) && equalsNoCase(k, key)) {
                lines[i] = entry;
                done = true;
            } else if (!trim(lines[i]).empty()) {
                lastInSection = int(i);
            }
        }
    }
    if (!done) {
        if (sectionLine < 0) {
            if (!lines.empty() && !trim(lines.back()).empty()) lines.emplace_back();
            std::string header;
            header.reserve(section.size() + 2);
            header.append(1, '[').append(section).append(1, ']');
            lines.push_back(std::move(header));
            lines.push_back(entry);
        } else {
            lines.insert(lines.begin() + lastInSection + 1, entry);
        }
    }
    std::ostringstream out;
    for (const auto& l : lines) out << l << '\n';
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f << out.str();
    return bool(f.flush());
}

// Where the settings live, decided here alone: the working folder's file while it (or, with
// no file yet, the folder) can be written; otherwise the per-user file, which is then read
// back too, so that what was written there is what the next start finds. Without a per-user
// file a read-only working file still gives its values.
bool workingFileUsable(const std::string& here) {
    return fileExists(here) ? access(here.c_str(), W_OK) == 0 : access(".", W_OK) == 0;
}

std::string configPathForReading() {
    std::string here = currentDirFile();
    if (fileExists(here) && workingFileUsable(here)) return here;
    std::string dir = userDir();
    if (!dir.empty() && fileExists(dir + "/" + kConfigFileName)) return dir + "/" + kConfigFileName;
    return here;
}

std::string configPathForWriting() {
    std::string here = currentDirFile();
    if (workingFileUsable(here)) return here;
    std::string dir = userDir();
    if (dir.empty()) return here;
    // mkdir -p of the per-user folder
    for (size_t p = 1; p <= dir.size(); ++p) {
        if (p == dir.size() || dir[p] == '/') {
            std::string part = dir.substr(0, p);
            if (!fileExists(part) && ::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return here;
        }
    }
    return dir + "/" + kConfigFileName;
}

Settings loadSettings() {
    std::vector<std::string> f;  // read once for all the keys
    readLines(configPathForReading(), f);
    Settings s;
    auto& r = s.report;
    r.reportFileInfo = profileInt(f, "PrintReportSet", "FileInfo", 1);
    r.reportTraceInfo = profileInt(f, "PrintReportSet", "TraceInfo", 1);
    r.reportTrace = profileInt(f, "PrintReportSet", "Trace", 1);
    r.reportMarker = profileInt(f, "PrintReportSet", "Marker", 1);
    r.reportMarkerInfo = profileInt(f, "PrintReportSet", "MarkerInfo", 1);
    r.reportGrid = profileInt(f, "PrintReportSet", "Gird", 1);
    r.reportEvent = profileInt(f, "PrintReportSet", "Event", 1);
    r.reportCompact = profileInt(f, "PrintReportSet", "Page4In1", 1);
    s.lengthUnit = profileInt(f, "PARA", "LengthUnit", 0);
    s.analysisSwitch = profileInt(f, "PARA", "Analysis", 0);
    s.language = profileInt(f, "PARA", "Language", kLanguageChinese);
    return s;
}

void writeReportSettings(const ReportFlags& r) {
    // Failures are ignored: the document keeps the new values for the rest of the run.
    const std::string f = configPathForWriting();
    const std::pair<const char*, int32_t> keys[] = {
        {"FileInfo", r.reportFileInfo},     {"TraceInfo", r.reportTraceInfo},
        {"Trace", r.reportTrace},           {"Marker", r.reportMarker},
        {"MarkerInfo", r.reportMarkerInfo}, {"Gird", r.reportGrid},
        {"Event", r.reportEvent},           {"Page4In1", r.reportCompact},
    };
    for (const auto& [key, value] : keys) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", value);
        writeProfileString(f, "PrintReportSet", key, text);
    }
}

namespace {
void writeParaInt(const char* key, int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    writeProfileString(configPathForWriting(), "PARA", key, text);
}
}  // namespace

void writeLengthUnit(int32_t lengthUnit) { writeParaInt("LengthUnit", lengthUnit); }
void writeLanguage(int32_t language) { writeParaInt("Language", language); }

}  // namespace fv
