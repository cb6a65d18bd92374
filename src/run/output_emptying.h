// The truncation of a run's output, on a thread of its own while the run
// goes on with what shows nothing: starting its threads, and reading and
// converting the list ahead of the first write.
#ifndef QEV_RUN_OUTPUT_EMPTYING_H
#define QEV_RUN_OUTPUT_EMPTYING_H

#include <condition_variable>
#include <mutex>

#include "system/thread.h"

namespace qev {

class OutputEmptying {
public:
    OutputEmptying() = default;
    ~OutputEmptying() { join(); }
    OutputEmptying(const OutputEmptying&) = delete;
    OutputEmptying& operator=(const OutputEmptying&) = delete;

    // Truncates the output `fd` on a thread of its own, or at once when the
    // system gives none.
    void start(int fd);
    // Truncates it at once.
    void empty(int fd);
    // Waits for the truncation; 0 when it succeeded (or none was asked for).
    int wait();
    // Waits for the thread as well.
    void join();

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = true;
    int result_ = 0;
    Thread thread_;
};

}  // namespace qev

#endif
