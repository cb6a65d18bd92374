// Finding the ordinary user, giving it a program it may run and checking that
// it can reach a scratch directory, before any test counts on it.
#include "ordinary_user.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "harness.h"

#ifndef QEV_BINARY_PATH
#error "QEV_BINARY_PATH must name the qev program"
#endif

namespace e2e {
namespace {

constexpr const char* kUserName = "nobody";

// Copies the program into `folder` as a file every user may run; returns the
// copy's path, or "" with errno set.
std::string copyProgram(const std::string& folder) {
    Bytes program;
    int in = ::open(QEV_BINARY_PATH, O_RDONLY);
    if (in < 0) return "";
    char buffer[65536];
    for (ssize_t n; (n = ::read(in, buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            ::close(in);
            return "";
        }
        program.append(buffer, static_cast<size_t>(n));
    }
    ::close(in);
    std::string path = folder + "/qev";
    int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0755);
    if (out < 0) return "";
    for (size_t done = 0; done < program.size();) {
        ssize_t n = ::write(out, program.data() + done, program.size() - done);
        if (n <= 0) {
            ::close(out);
            return "";
        }
        done += static_cast<size_t>(n);
    }
    if (::close(out) != 0 || ::chmod(path.c_str(), 0755) != 0) return "";
    return path;
}

// What a process running as the user finds, as its exit status.
enum Reach { Reached = 0, CannotSwitch = 1, CannotEnter = 2, CannotRun = 3 };

int probe(const OrdinaryUser& user, const std::string& scratch) {
    pid_t pid = ::fork();
    if (pid < 0) return CannotSwitch;
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0)
            _exit(CannotSwitch);
        if (::chdir(scratch.c_str()) != 0) _exit(CannotEnter);
        if (::access(user.program.c_str(), X_OK) != 0) _exit(CannotRun);
        _exit(Reached);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return CannotSwitch;
    return WIFEXITED(status) ? WEXITSTATUS(status) : CannotSwitch;
}

// The folder of the program's copy, removed when the test process ends.
// The folder the program is copied into, removed with the copy at the end.
struct ProgramFolder {
    std::optional<qevtest::ScratchDir> dir;
};

OrdinaryUser findOrdinaryUser(ProgramFolder& folder) {
    OrdinaryUser user;
    const passwd* entry = ::getpwnam(kUserName);
    if (entry == nullptr) {
        user.problem = std::string("there is no user ") + kUserName + " to run qev as";
        return user;
    }
    user.uid = entry->pw_uid;
    user.gid = entry->pw_gid;
    folder.dir.emplace(/*enter=*/false, "qev-e2e-program-");
    if (folder.dir->ok()) {
        ::chmod(folder.dir->path().c_str(), 0755);
        user.program = copyProgram(folder.dir->path());
    }
    if (user.program.empty()) {
        user.problem = "cannot copy qev into a folder under " + temporaryFolder() + ": " + std::strerror(errno);
        return user;
    }
    Scratch scratch;  // made as every scratch directory is
    switch (probe(user, scratch.dir())) {
    case Reached: break;
    case CannotSwitch: user.problem = std::string("cannot switch to the user ") + kUserName; break;
    case CannotEnter:
        user.problem = std::string("the user ") + kUserName + " cannot enter the scratch directory " +
                       scratch.dir() + ": a folder above it is closed to others (TMPDIR names the "
                       "folder that scratch directories are made in)";
        break;
    default: user.problem = std::string("the user ") + kUserName + " cannot run " + user.program; break;
    }
    return user;
}

}  // namespace

const OrdinaryUser& ordinaryUser() {
    static ProgramFolder folder;
    static const OrdinaryUser user = findOrdinaryUser(folder);
    return user;
}

std::string whyNoOrdinaryUser() { return runningAsRoot() ? ordinaryUser().problem : ""; }

}  // namespace e2e
