/*
 * Truncates an open output, on a second thread if one can be had, and passes the result to whoever
 * calls wait() through fields guarded by one mutex.
 */
#include "run/output_emptying.h"

#include <system_error>

#include "system/platform.h"

namespace qev {

void OutputEmptying::start(int fd) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Lowered before the thread exists; otherwise a wait() straight after start() could see
        // the initial true and return too early.
        finished_ = false;
    }
    try {
        thread_ = Thread([this, fd] {
            const int result = platform::ops().truncate(fd);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                result_ = result;
                finished_ = true;
            }
            done_.notify_all();
        });
    } catch (const std::system_error&) {
        empty(fd);
    }
}

void OutputEmptying::empty(int fd) {
    const int result = platform::ops().truncate(fd);
    std::lock_guard<std::mutex> lock(mutex_);
    result_ = result;
    finished_ = true;
}

int OutputEmptying::wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return finished_; });
    return result_;
}

void OutputEmptying::join() {
    if (thread_.joinable() && !thread_.runsHere()) thread_.join();
}

}  // namespace qev
