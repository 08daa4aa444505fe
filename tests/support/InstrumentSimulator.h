#pragma once
// An instrument on the far side of a pseudo-terminal: it waits for the 23-byte request,
// then sends what it was given (count code, headers, files), and can be told to go
// silent part way. The upload opens devicePath() as it would a serial port.

#include <atomic>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace fv::test {

struct SimFile {
    std::string name;
    std::vector<uint8_t> data;
};

// A count code, four bytes little-endian.
std::vector<uint8_t> countReply(int32_t code);
// A header of `size` bytes: the name (cut to size - 4, zero-padded) and the length.
std::vector<uint8_t> fileHeader(const std::string& name, uint32_t length, size_t size);
// The count code, then each file's header and bytes.
std::vector<uint8_t> instrumentReply(int32_t code, const std::vector<SimFile>& files, size_t headerSize);
// The files of a folder in name order, as an instrument holds them.
std::vector<SimFile> filesOfFolder(const std::string& folder);
// n bytes of a recognisable pattern that differs with `seed`.
std::vector<uint8_t> patternBytes(size_t n, unsigned seed);

class InstrumentSimulator {
public:
    static constexpr size_t kAll = std::numeric_limits<size_t>::max();

    InstrumentSimulator();
    ~InstrumentSimulator();
    InstrumentSimulator(const InstrumentSimulator&) = delete;
    InstrumentSimulator& operator=(const InstrumentSimulator&) = delete;

    // The line to open, e.g. "/dev/pts/7"; empty when no pseudo-terminal could be made.
    const std::string& devicePath() const { return slavePath_; }
    // Starts answering: after the request it sends `reply`, at most `sendBytes` of it,
    // then stays silent with the line open.
    void start(std::vector<uint8_t> reply, size_t sendBytes = kAll);
    // The request bytes received (23 of them once it came).
    std::string request() const;
    // The bytes sent so far.
    size_t sent() const { return sent_.load(); }
    // Writes bytes to the line now, before anyone asked (to test the input flush).
    void sendUnasked(const std::vector<uint8_t>& bytes);

private:
    void run(std::vector<uint8_t> reply, size_t sendBytes);
    int master_ = -1;
    int stopFd_ = -1;
    std::string slavePath_;
    std::thread thread_;
    std::atomic<size_t> sent_{0};
    mutable std::atomic<bool> requestDone_{false};
    std::string request_;
};

}  // namespace fv::test
