/*
 * Runs a callable on a POSIX thread whose stack is mapped here and recycled. The constructor takes
 * a stack from the mutex-guarded pool, or maps one when the pool is empty, and starts the thread
 * on it. A heap record holds the id, stack and callable until join() waits, returns the stack and
 * deletes the record. Moves hand over only the pointer to that record.
 */
#include "system/thread.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace qev {
namespace {

std::size_t guardBytes() {
    static const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return page;
}

// The stacks of joined threads, ready for the next; kept until the process ends.
std::mutex poolMutex;
std::vector<char*> pool;

// The lowest byte of a stack of kThreadStackBytes above its guard page, or
// null when the system gives no memory.
char* takeStack() {
    {
        std::lock_guard<std::mutex> lock(poolMutex);
        if (!pool.empty()) {
            char* stack = pool.back();
            pool.pop_back();
            return stack;
        }
    }
    const std::size_t guard = guardBytes();
    void* block = mmap(nullptr, guard + kThreadStackBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (block == MAP_FAILED) return nullptr;
    // Stacks grow downward, so an overrun faults on this page instead of overwriting other memory.
    // With 4096-byte pages the block is 2101248 bytes and the usable stack starts at block + 4096.
    if (mprotect(block, guard, PROT_NONE) != 0) {
        munmap(block, guard + kThreadStackBytes);
        return nullptr;
    }
    return static_cast<char*>(block) + guard;
}

void giveBackStack(char* stack) {
    std::lock_guard<std::mutex> lock(poolMutex);
    pool.push_back(stack);
}

}  // namespace

struct Thread::Started {
    pthread_t id{};
    char* stack = nullptr;
    std::function<void()> body;
};

namespace {

extern "C" void* runThreadBody(void* body) noexcept {
    (*static_cast<std::function<void()>*>(body))();
    return nullptr;
}

}  // namespace

Thread::Thread(std::function<void()> body) {
    auto started = std::make_unique<Started>();
    started->body = std::move(body);
    started->stack = takeStack();
    if (started->stack == nullptr) throw std::system_error(ENOMEM, std::generic_category(), "thread stack");
    pthread_attr_t attr;
    int error = pthread_attr_init(&attr);
    if (error == 0) {
        error = pthread_attr_setstack(&attr, started->stack, kThreadStackBytes);
        // The thread reads the callable inside the heap record, whose address stays the same when
        // the Thread object is moved.
        if (error == 0) error = pthread_create(&started->id, &attr, runThreadBody, &started->body);
        pthread_attr_destroy(&attr);
    }
    if (error != 0) {
        giveBackStack(started->stack);
        throw std::system_error(error, std::generic_category(), "thread");
    }
    started_ = started.release();
}

Thread::Thread(Thread&& other) noexcept : started_(std::exchange(other.started_, nullptr)) {}

Thread& Thread::operator=(Thread&& other) noexcept {
    if (this != &other) {
        // Waits for the thread held so far, whose record and stack would otherwise be lost.
        join();
        started_ = std::exchange(other.started_, nullptr);
    }
    return *this;
}

Thread::~Thread() { join(); }

bool Thread::runsHere() const { return started_ != nullptr && pthread_equal(started_->id, pthread_self()) != 0; }

void Thread::join() {
    if (started_ == nullptr) return;
    pthread_join(started_->id, nullptr);
    // Only after pthread_join has returned is the stack unused and free for another thread.
    giveBackStack(started_->stack);
    delete started_;
    started_ = nullptr;
}

}  // namespace qev
