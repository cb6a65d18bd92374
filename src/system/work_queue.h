// What the threads of a parallel conversion hand one another: a queue that
// one side fills and the other empties, waiting while it is empty, and the
// number of threads the machine runs at once.
#ifndef QEV_SYSTEM_WORK_QUEUE_H
#define QEV_SYSTEM_WORK_QUEUE_H

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace qev {

template <typename T>
class WorkQueue {
public:
    void push(T item) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            items_.push_back(std::move(item));
        }
        ready_.notify_one();
    }
    // Waits for the next item; false once the queue is closed and empty.
    bool pop(T& item) {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return closed_ || !items_.empty(); });
        if (items_.empty()) return false;
        item = std::move(items_.front());
        items_.pop_front();
        return true;
    }
    // Wakes every waiting pop; the items still queued are given out first.
    void close() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closed_ = true;
        }
        ready_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<T> items_;
    bool closed_ = false;
};

// The threads the machine runs at once; 1 when it cannot tell.
inline unsigned hardwareThreads() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}

}  // namespace qev

#endif
