#pragma once
// A USB instrument behind the UsbLink interface: it answers each command block as the
// instrument does (count code, next header, file data, link-test reply) and records what
// it was sent; it can be told to fail a call or to cut a read short.

#include "support/InstrumentSimulator.h"
#include "upload/UploadProtocol.h"
#include "upload/UsbLink.h"

#include <algorithm>
#include <vector>

namespace fv::test {

class FakeUsbLink : public UsbLink {
public:
    int32_t countCode = 0;
    std::vector<SimFile> files;
    bool pipeOpens = true, deviceOpens = true, denied = false;
    int failCommand = -1;  // the index of the command call that fails
    int shortRead = -1;    // the index of the read that gives half of what was asked

    std::vector<std::vector<uint8_t>> commands;  // every block sent
    int reads = 0, resets = 0, closes = 0;
    bool pipeOpen = false, deviceOpen = false;

    bool openPipe() override { return pipeOpen = pipeOpens; }
    bool openDevice() override { return deviceOpen = deviceOpens; }
    bool permissionDenied() const override { return denied; }
    bool sendCommand(std::span<const uint8_t> block) override {
        commands.emplace_back(block.begin(), block.end());
        if (int(commands.size()) - 1 == failCommand) return false;
        pending_.clear();
        if (block.size() == kLinkTestBlock) {
            pending_.assign(64, uint8_t(commands.size()));
        } else if (block.size() == kUsbCommandBlockSize && block[5] == kUsbOpCount) {
            pending_ = countReply(countCode);
        } else if (block.size() == kUsbCommandBlockSize && block[5] == kUsbOpHeader && next_ < files.size()) {
            pending_ = fileHeader(files[next_].name, uint32_t(files[next_].data.size()), kUsbHeaderSize);
        } else if (block.size() == kUsbCommandBlockSize && block[5] == kUsbOpData && next_ < files.size()) {
            pending_ = files[next_++].data;  // all of it, whatever the 16-bit count said
        }
        return true;
    }
    size_t readPipe(std::span<uint8_t> dst) override {
        size_t n = std::min(dst.size(), pending_.size());
        if (reads++ == shortRead) n /= 2;
        std::copy_n(pending_.begin(), n, dst.begin());
        pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(n));
        return n;
    }
    void resetPipe() override { ++resets; }
    void close() override {
        ++closes;
        pipeOpen = deviceOpen = false;
    }

private:
    static constexpr size_t kLinkTestBlock = 256;
    std::vector<uint8_t> pending_;
    size_t next_ = 0;
};

}  // namespace fv::test
