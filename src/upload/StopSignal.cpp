#include "upload/StopSignal.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace fv {

StopSignal::StopSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StopSignal::~StopSignal() {
    if (fd_ >= 0) ::close(fd_);
}

void StopSignal::raise() {
    raised_ = true;
    const uint64_t one = 1;
    if (fd_ >= 0 && ::write(fd_, &one, sizeof one) < 0) {
        // the counter is full, so it is readable already
    }
}

void StopSignal::clear() {
    raised_ = false;
    uint64_t value;
    if (fd_ >= 0 && ::read(fd_, &value, sizeof value) < 0) {
        // nothing was pending
    }
}

}  // namespace fv
