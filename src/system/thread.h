// The threads of a run, on stacks that the process keeps.
//
// A thread that ends on a stack of the C library's own gives the stack's
// pages back to the system, and so does the library when it lets such a
// stack go. On a machine of many processors each of those calls interrupts
// every processor that the run's other threads are on, to forget the pages,
// and a run's pipeline ends while the index is still being built. The stacks
// here are taken from a pool and go back to it when their thread is joined:
// the next thread uses the same pages, and the system gets them back when the
// process ends. Each stack has a guard page below it, as the library's have.
#ifndef QEV_SYSTEM_THREAD_H
#define QEV_SYSTEM_THREAD_H

#include <cstddef>
#include <functional>

namespace qev {

class Thread {
public:
    Thread() = default;
    // Runs `body` on a thread of its own; throws std::system_error when the
    // system gives no thread or no stack. An exception that leaves `body`
    // ends the process, as it does on a std::thread.
    explicit Thread(std::function<void()> body);
    Thread(Thread&& other) noexcept;
    Thread& operator=(Thread&& other) noexcept;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    // Joins the thread when it is still to be joined.
    ~Thread();

    bool joinable() const { return started_ != nullptr; }
    // True on the thread itself.
    bool runsHere() const;
    // Waits for the thread to end, and gives its stack back to the pool.
    void join();

private:
    struct Started;
    Started* started_ = nullptr;
};

// The bytes of each thread's stack, its guard page not included.
inline constexpr std::size_t kThreadStackBytes = std::size_t{2} << 20;

}  // namespace qev

#endif
