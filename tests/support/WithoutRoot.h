#pragma once
// Permission tests that must hold for an ordinary user: root may write any file.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace fv::test {

// The user and group a root test process gives itself up to.
inline constexpr unsigned kNobody = 65534;

// Runs `check` where permission bits hold: when the tests run as root, in a child process
// that gave root up. Returns what `check` returned, or -1 when it could not be run so.
template <class Check>
int withoutRoot(Check check) {
    if (::geteuid() != 0) return check();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(255);
        ::_exit(check());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
    return WEXITSTATUS(status);
}

}  // namespace fv::test
