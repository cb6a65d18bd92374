// A capture of what the console writes to standard output and standard
// error, through the platform table.
#ifndef QEV_TESTS_SUPPORT_CONSOLE_CAPTURE_H
#define QEV_TESTS_SUPPORT_CONSOLE_CAPTURE_H

#include <cstddef>
#include <string>

#include "support/platform_guard.h"
#include "system/console.h"
#include "system/platform.h"

namespace qevtest {

// Captures what the console writes to standard output (fd 1) and standard
// error (fd 2) while it lives.
class ConsoleCapture {
public:
    ConsoleCapture() {
        qev::flushConsole();  // what earlier tests left behind is not ours
        active() = this;
        qev::platform::ops().writeConsole = &capture;
    }
    ~ConsoleCapture() {
        qev::flushConsole();
        active() = nullptr;
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // What has reached each stream, standard output flushed first.
    const std::string& out() {
        qev::flushConsole();
        return out_;
    }
    const std::string& err() {
        qev::flushConsole();
        return err_;
    }
    void clear() {
        qev::flushConsole();
        out_.clear();
        err_.clear();
    }

private:
    static ConsoleCapture*& active() {
        static ConsoleCapture* current = nullptr;
        return current;
    }
    static long capture(int fd, const void* data, std::size_t size) {
        ConsoleCapture* self = active();
        if (self == nullptr) return qev::platform::systemOps().writeConsole(fd, data, size);
        (fd == 1 ? self->out_ : self->err_).append(static_cast<const char*>(data), size);
        return static_cast<long>(size);
    }

    OpsGuard guard_;
    std::string out_;
    std::string err_;
};

}  // namespace qevtest

#endif
