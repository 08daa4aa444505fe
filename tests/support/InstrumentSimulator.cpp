/*
 * Plays an instrument on the master side of a pseudo-terminal for upload tests. The constructor
 * opens the master non-blocking and makes an eventfd whose only use is to stop the worker. start()
 * runs a thread that reads exactly 23 request bytes, sets requestDone_, writes at most sendBytes
 * of the reply, then waits on the eventfd alone. The destructor signals that eventfd, joins the
 * thread and only then closes both descriptors, so the thread never uses a closed master_. The
 * free functions build the reply: a 4-byte little-endian count code, then for each file a
 * fixed-size header followed by its bytes.
 */
#include "support/InstrumentSimulator.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace fv::test {

namespace {
constexpr size_t kRequestSize = 23;
}

// The code goes through uint32_t, so a negative code keeps its two's-complement bytes, e.g. -1
// gives FF FF FF FF.
std::vector<uint8_t> countReply(int32_t code) {
    const auto v = uint32_t(code);
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// Needs size of at least 4. With size 16 and "a.sor", the header is 5 name bytes, 7 zeros, then
// the length low byte first in the last 4.
std::vector<uint8_t> fileHeader(const std::string& name, uint32_t length, size_t size) {
    std::vector<uint8_t> h(size, 0);
    std::copy_n(name.begin(), std::min(name.size(), size - 4), h.begin());
    for (int i = 0; i < 4; ++i) h[size - 4 + size_t(i)] = uint8_t(length >> (8 * i));
    return h;
}

std::vector<uint8_t> instrumentReply(int32_t code, const std::vector<SimFile>& files, size_t headerSize) {
    std::vector<uint8_t> out = countReply(code);
    for (const SimFile& f : files) {
        const auto h = fileHeader(f.name, uint32_t(f.data.size()), headerSize);
        out.insert(out.end(), h.begin(), h.end());
        out.insert(out.end(), f.data.begin(), f.data.end());
    }
    return out;
}

std::vector<SimFile> filesOfFolder(const std::string& folder) {
    std::vector<SimFile> files;
    // Only regular files are taken. The sort follows because directory_iterator gives no order.
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        files.push_back({e.path().filename().string(),
                         std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
    }
    std::sort(files.begin(), files.end(), [](const SimFile& a, const SimFile& b) { return a.name < b.name; });
    return files;
}

std::vector<uint8_t> patternBytes(size_t n, unsigned seed) {
    std::vector<uint8_t> v(n);
    // For xorshift32, each byte is the low 8 bits of the state. A seed equal to the constant makes
    // x zero, and every byte is then zero.
    uint32_t x = 2463534242u ^ seed;
    for (auto& b : v) {  // xorshift: every byte value turns up, 0x11 and 0x13 included
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = uint8_t(x);
    }
    return v;
}

InstrumentSimulator::InstrumentSimulator() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // On any failure here the constructor returns early with slavePath_ empty and stopFd_ still
    // -1.
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    char name[128];
    if (::ptsname_r(master_, name, sizeof name) != 0) return;
    slavePath_ = name;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    stopFd_ = ::eventfd(0, EFD_CLOEXEC);
}

InstrumentSimulator::~InstrumentSimulator() {
    const uint64_t one = 1;
    // The write wakes both the poll inside wait and the final poll in run. Its result is ignored.
    if (stopFd_ >= 0 && ::write(stopFd_, &one, sizeof one) < 0) {
    }
    if (thread_.joinable()) thread_.join();
    if (stopFd_ >= 0) ::close(stopFd_);
    if (master_ >= 0) ::close(master_);
}

void InstrumentSimulator::start(std::vector<uint8_t> reply, size_t sendBytes) {
    // Assigning to a std::thread that is still joinable calls std::terminate, so start may be
    // called only once.
    thread_ = std::thread([this, reply = std::move(reply), sendBytes]() mutable { run(std::move(reply), sendBytes); });
}

std::string InstrumentSimulator::request() const {
    // The thread sets requestDone_ only after its last append, so request_ is read here only once
    // it is complete.
    return requestDone_.load() ? request_ : std::string();
}

void InstrumentSimulator::sendUnasked(const std::vector<uint8_t>& bytes) {
    // Writes from the caller's thread on the non-blocking master. A short or failed write is not
    // retried.
    if (::write(master_, bytes.data(), bytes.size()) < 0) {
    }
}

void InstrumentSimulator::run(std::vector<uint8_t> reply, size_t sendBytes) {
    // Waits for the line or the end; false when the simulator is being destroyed.
    auto wait = [this](short events) {
        pollfd fds[2] = {{master_, events, 0}, {stopFd_, POLLIN, 0}};
        for (;;) {
            // Errors or a signal on the stop eventfd end the thread. POLLHUP means no slave is
            // open yet, so it waits 10 ms on the stop descriptor, which still wakes at once on
            // stop, and retries.
            const int r = ::poll(fds, 2, -1);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0 || fds[1].revents) return false;
            if (fds[0].revents & (events | POLLERR)) return true;
            // A hang-up before the other side opened the line: try again shortly.
            if (fds[0].revents & POLLHUP) ::poll(fds + 1, 1, 10);
        }
    };
    char buf[64];
    while (request_.size() < kRequestSize) {
        if (!wait(POLLIN)) return;
        // Asks only for the bytes still missing, so nothing the client sends after the 23rd byte
        // is consumed.
        const ssize_t n = ::read(master_, buf, std::min(sizeof buf, kRequestSize - request_.size()));
        if (n > 0) request_.append(buf, size_t(n));
    }
    requestDone_ = true;
    // kAll is the largest size_t, so it gives the whole reply.
    const size_t limit = std::min(sendBytes, reply.size());
    size_t done = 0;
    while (done < limit) {
        if (!wait(POLLOUT)) return;
        // Sends at most 4096 bytes a call. EAGAIN and EINTR go back to waiting, and any other
        // error ends the thread.
        const ssize_t n = ::write(master_, reply.data() + done, std::min<size_t>(limit - done, 4096));
        if (n > 0) {
            done += size_t(n);
            // Updated after every write, so sent() can be watched while the reply is still going
            // out.
            sent_ = done;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        }
    }
    // Silent from here on, with the line kept open until the simulator goes.
    pollfd stop{stopFd_, POLLIN, 0};
    // The master stays open while it waits, so the client sees silence rather than a hang-up.
    while (::poll(&stop, 1, -1) < 0 && errno == EINTR) {
    }
}

}  // namespace fv::test
