#pragma once
// The RS232 link with POSIX termios: raw, 115200 baud, 8 data bits, no parity, stop bits
// and hardware flow control as the port had them. Reads wait with poll, as the port's
// time-outs say: a read of n bytes gives up when no byte came for `betweenBytesMs`, or
// after `perByteMs` x n + `constantMs` in all.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace fv {

class StopSignal;

struct SerialTimeouts {
    int betweenBytesMs = 2000;
    int perByteMs = 2000;
    int constantMs = 1000;
    // The whole-read limit of n bytes, in milliseconds.
    int64_t totalMs(size_t n) const { return int64_t(perByteMs) * int64_t(n) + constantMs; }
};

enum class SerialOpenResult { Ok, NotFound, PermissionDenied, Busy, NotConfigurable };

class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort() { close(); }
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the device for this program alone and configures it; any input already
    // waiting is discarded.
    SerialOpenResult open(const std::string& path);
    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void close();

    // Writes every byte; false on an error or when stopped.
    bool writeAll(std::span<const uint8_t> bytes, const StopSignal* stop = nullptr);
    // Reads up to dst.size() bytes within the time-outs; the count read (fewer on a
    // time-out, an error, a hang-up or a stop).
    size_t read(std::span<uint8_t> dst, const SerialTimeouts& timeouts, const StopSignal* stop = nullptr);

    // Nanoseconds spent inside read(), for measuring the protocol's own cost.
    int64_t readNanos() const { return readNanos_; }

private:
    int fd_ = -1;
    int64_t readNanos_ = 0;
};

}  // namespace fv
