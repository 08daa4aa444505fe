#include "upload/SerialPort.h"

#include "upload/StopSignal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace fv {

namespace {

using Clock = std::chrono::steady_clock;

int64_t msUntil(Clock::time_point t) {
    return std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count());
}

// Waits for `events` on fd or for the stop signal; 1 ready, 0 time-out, -1 stopped or error.
int waitFor(int fd, short events, int64_t timeoutMs, const StopSignal* stop) {
    pollfd fds[2] = {{fd, events, 0}, {stop ? stop->fd() : -1, POLLIN, 0}};
    const nfds_t n = stop && stop->fd() >= 0 ? 2 : 1;
    for (;;) {
        if (stop && stop->raised()) return -1;
        const int r = ::poll(fds, n, int(std::min<int64_t>(timeoutMs, 1 << 30)));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) return 0;
        if (n == 2 && fds[1].revents) return -1;
        return 1;
    }
}

}  // namespace

SerialOpenResult SerialPort::open(const std::string& path) {
    close();
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM) return SerialOpenResult::PermissionDenied;
        if (errno == EBUSY) return SerialOpenResult::Busy;
        return SerialOpenResult::NotFound;
    }
    // Not shared: a second open of the line fails while we hold it.
    termios t{};
    if (::ioctl(fd, TIOCEXCL) != 0 || ::tcgetattr(fd, &t) != 0) {
        ::close(fd);
        return SerialOpenResult::NotConfigurable;
    }
    // Binary: cfmakeraw keeps CSTOPB and CRTSCTS as they were. Software flow control goes
    // too: Linux lines start with ixon, which would swallow the bytes 0x11 and 0x13 of a file.
    ::cfmakeraw(&t);
    t.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::cfsetispeed(&t, B115200) != 0 || ::cfsetospeed(&t, B115200) != 0 || ::tcsetattr(fd, TCSANOW, &t) != 0) {
        ::close(fd);
        return SerialOpenResult::NotConfigurable;
    }
    ::tcflush(fd, TCIFLUSH);
    fd_ = fd;
    return SerialOpenResult::Ok;
}

void SerialPort::close() {
    if (fd_ < 0) return;
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
}

bool SerialPort::writeAll(std::span<const uint8_t> bytes, const StopSignal* stop) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (waitFor(fd_, POLLOUT, 1000, stop) < 0) return false;
        } else {
            return false;
        }
    }
    return true;
}

size_t SerialPort::read(std::span<uint8_t> dst, const SerialTimeouts& timeouts, const StopSignal* stop) {
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::milliseconds(timeouts.totalMs(dst.size()));
    size_t got = 0;
    while (got < dst.size()) {
        // The gap between bytes is timed from the first byte on, as the port's interval time-out.
        int64_t wait = msUntil(deadline);
        if (got > 0) wait = std::min<int64_t>(wait, timeouts.betweenBytesMs);
        if (wait <= 0 || waitFor(fd_, POLLIN, wait, stop) <= 0) break;
        const ssize_t n = ::read(fd_, dst.data() + got, dst.size() - got);
        if (n > 0) got += size_t(n);
        else if (n == 0 || (errno != EAGAIN && errno != EINTR)) break;  // hang-up or error
    }
    readNanos_ += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
    return got;
}

}  // namespace fv
