#pragma once
// Runs a command line through the shell, as a user would, and keeps what it printed.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace fv::test {

struct ShellRun {
    int status = -1;  // the exit status; -1 when it did not exit normally
    std::string out;  // standard output, and whatever the command line redirected into it
};

inline ShellRun runShell(const std::string& commandLine) {
    ShellRun r;
    FILE* p = ::popen(commandLine.c_str(), "r");
    if (!p) return r;
    std::array<char, 65536> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// A path quoted for the shell.
inline std::string quoted(const std::string& s) { return "'" + s + "'"; }

}  // namespace fv::test
