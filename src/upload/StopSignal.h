#pragma once
// A flag that a waiting read can also wait on: raising it wakes every poll that includes
// its descriptor, so a worker stuck on a silent line stops at once.

#include <atomic>

namespace fv {

class StopSignal {
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    void raise();
    void clear();
    bool raised() const { return raised_.load(); }
    // Readable while raised; -1 when no descriptor could be made (the flag still works).
    int fd() const { return fd_; }

private:
    std::atomic<bool> raised_{false};
    int fd_ = -1;
};

}  // namespace fv
