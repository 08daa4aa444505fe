#pragma once
// An upload over the serial line that waits on a silent instrument: the instrument sends the
// first bytes of a count and nothing more, and the time-outs are an hour, so only a stop (or
// the end of the test) ends the wait.

#include "support/InstrumentSimulator.h"
#include "support/TempDir.h"
#include "upload/UploadFolder.h"
#include "upload/UploadWorker.h"

#include <string>
#include <thread>

namespace fv::test {

struct SilentUpload {
    TempDir parent;
    std::string folder = parent.path() + "/up/";
    InstrumentSimulator sim;
    UploadWorker::Job job;
    UploadWorker worker;  // declared last: it stops before the instrument goes

    // Starts the worker and returns once it has asked the instrument; false when it could not.
    bool begin() {
        if (!createUploadFolder(folder)) return false;
        sim.start(countReply(30001), 0);
        job.uploadDir = folder;
        job.portName = sim.devicePath();
        job.timeouts = {3600000, 3600000, 3600000};
        if (!worker.start(job)) return false;
        while (sim.request().empty()) std::this_thread::yield();
        return true;
    }
};

}  // namespace fv::test
