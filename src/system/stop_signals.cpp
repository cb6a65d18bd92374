#include "system/stop_signals.h"

#include <csignal>
#include <cstddef>
#include <cstring>
#include <unistd.h>

namespace qev::platform {
namespace {

// The files a stopping signal removes: the work file and the new output.
// The handler reads these and nothing else; a name is changed only while the
// signals are held back.
constexpr std::size_t kSignalPathSize = 4096;
struct SignalPath {
    char path[kSignalPathSize];
    volatile sig_atomic_t set;
};
SignalPath signalPaths[2];

void nameForSignal(SignalPath& slot, const char* path) {
    slot.set = 0;
    if (path == nullptr) return;
    std::size_t length = std::strlen(path);
    if (length >= kSignalPathSize) return;
    std::memcpy(slot.path, path, length + 1);
    slot.set = 1;
}

// Removes the work file and the new output, then lets the signal end the process as though it
// had not been caught, so that whoever started the run (a shell running a
// loop of them) sees it stopped by that signal and stops too. Only
// async-signal-safe calls.
void onStopSignal(int number) {
    for (const SignalPath& slot : signalPaths)
        if (slot.set) ::unlink(slot.path);
    struct sigaction fallBack = {};
    fallBack.sa_handler = SIG_DFL;
    sigemptyset(&fallBack.sa_mask);
    ::sigaction(number, &fallBack, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(number);
    // Not reached: the signal's own action ends the process.
    ::_exit(128 + number);
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

int systemCatchSignals() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (::sigaction(SIGPIPE, &ignore, nullptr) != 0) return -1;
    struct sigaction stop = {};
    stop.sa_handler = onStopSignal;
    sigfillset(&stop.sa_mask);
    for (int number : kStopSignals) {
        // A signal ignored from the start (a run under nohup, or in the
        // background of a script) stays ignored.
        struct sigaction before;
        if (::sigaction(number, nullptr, &before) != 0) return -1;
        if (before.sa_handler == SIG_IGN) continue;
        if (::sigaction(number, &stop, nullptr) != 0) return -1;
    }
    return 0;
}

void systemRemoveOnSignal(const char* path) { nameForSignal(signalPaths[0], path); }

void systemRemoveOutputOnSignal(const char* path) { nameForSignal(signalPaths[1], path); }

void systemHoldSignals(bool hold) {
    sigset_t stops;
    sigemptyset(&stops);
    for (int number : kStopSignals) sigaddset(&stops, number);
    ::sigprocmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &stops, nullptr);
}

}  // namespace qev::platform
