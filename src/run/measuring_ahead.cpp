#include "run/measuring_ahead.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "locate/tag_file.h"

namespace qev {
namespace {

// The tables that wait to be taken, the names asked for and not yet
// measured, and the names known not to be measured, at most.
constexpr std::size_t kMostWaiting = 2;
constexpr std::size_t kMostAsked = 64;
constexpr std::size_t kMostKnown = 65536;

}  // namespace

MeasuringAhead::MeasuringAhead(const platform::FileIdentity& output, OutputEmptying* emptying)
    : output_(output), emptying_(emptying), thread_([this] { measure(); }) {}

MeasuringAhead::~MeasuringAhead() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void MeasuringAhead::ask(const char* listed) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (lastAsked_ == listed || asked_.size() >= kMostAsked) return;
        lastAsked_ = listed;
        asked_.emplace_back(listed);
    }
    wake_.notify_all();
}

bool MeasuringAhead::take(const std::string& name, LineTable& table, ExitCode* code) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return measuring_ != name; });
        auto found = waiting_.find(name);
        if (found == waiting_.end()) {
            // The conversion measures it: it is not measured ahead.
            if (known_.size() >= kMostKnown) known_.clear();
            known_.insert(name);
            return false;
        }
        table = std::move(found->second.table);
        *code = found->second.code;
        waiting_.erase(found);
    }
    wake_.notify_all();
    return true;
}

void MeasuringAhead::kept(const std::string& name) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (known_.size() >= kMostKnown) known_.clear();
    known_.insert(name);
}

void MeasuringAhead::beforeMeasuring() {
    // An output that could not be emptied ends the run before anything is
    // written; what the file measured then gives is never shown.
    if (emptying_ != nullptr) emptying_->wait();
}

void MeasuringAhead::measure() {
    for (;;) {
        std::string listed;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || (!asked_.empty() && waiting_.size() < kMostWaiting); });
            if (stopping_) return;
            listed = std::move(asked_.front());
            asked_.pop_front();
        }
        std::string name;
        if (!nameTagFile(listed.c_str(), name)) continue;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (known_.contains(name)) continue;
            if (known_.size() >= kMostKnown) known_.clear();
            known_.insert(name);
            measuring_ = name;
        }
        Measured measured;
        bool usable = false;
        platform::FileIdentity identity;
        const int fd = openTagFile(name, &identity);
        if (fd >= 0 && identity.device == output_.device && identity.inode == output_.inode) {
            platform::ops().close(fd);
        } else if (fd >= 0) {
            measured.code = measureLineTable(measured.table, fd, false);
            // A file whose count of lines stood still writes its counts otherwise.
            usable = measured.table.lineCount != std::numeric_limits<std::uint32_t>::max();
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            measuring_.clear();
            if (usable) waiting_.emplace(name, std::move(measured));
        }
        wake_.notify_all();
    }
}

}  // namespace qev
