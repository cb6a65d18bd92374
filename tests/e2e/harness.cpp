// Scratch directories, the fork/exec runner with its file guard, and the
// expected console texts of qev. The texts are written readable (UTF-8) and
// converted to Shift-JIS with iconv(3), the way the program's user sees them.
#include "harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <iconv.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "ordinary_user.h"

#ifndef QEV_BINARY_PATH
#error "QEV_BINARY_PATH must name the qev program"
#endif

namespace e2e {

namespace {

// Throws instead of returning, so code after a call can rely on the failed step having worked. The
// text ends with the description of whatever errno holds at the time of the call.
[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Reads from the descriptor's current offset to the end and leaves it open. run() therefore
// rewinds its capture files before calling this.
Bytes readFd(int fd) {
    Bytes bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // An interrupted read delivered nothing, so it is simply repeated.
            if (errno == EINTR) continue;
            fail("read");
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
}

// Throws if the file cannot be opened. open() follows links, so snapshotTree() calls this for
// regular files only and reads link targets itself.
Bytes readWhole(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) fail("open " + path);
    Bytes bytes = readFd(fd);
    ::close(fd);
    return bytes;
}

// Works on links themselves, through lstat and lchown: a link to /dev/full changes owner while the
// device keeps its own, and a link to a directory is not descended into. A path that does not
// exist is skipped.
void chownTree(const std::string& path, uid_t uid, gid_t gid) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return;
    ::lchown(path.c_str(), uid, gid);
    if (!S_ISDIR(st.st_mode)) return;
    if (DIR* d = ::opendir(path.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            // Without this test the recursion would re-enter the same directory through "." and
            // climb out of the tree through "..".
            if (name != "." && name != "..") chownTree(path + "/" + name, uid, gid);
        }
        ::closedir(d);
    }
}

// What the guard remembers of one file of the scratch directory.
struct FileState {
    // Holds only the S_IFMT bits, apart from the permissions, so the guard can report a changed
    // type and a changed mode separately.
    mode_t type = 0;
    mode_t mode = 0;
    Bytes content;  // bytes of a regular file, target of a link
};

// Keys are paths relative to root, such as "SUB/A.TXT", so a snapshot from before a run can be
// matched by name with one from after it. The root itself gets no entry, and a directory that
// cannot be opened adds nothing below its own entry.
void snapshotTree(const std::string& root, const std::string& rel,
                  std::map<std::string, FileState>& into) {
    std::string full = rel.empty() ? root : root + "/" + rel;
    DIR* d = ::opendir(full.c_str());
    if (!d) return;
    // The names are collected and the directory closed before any recursion, so one directory
    // stream at most is open however deep the tree is.
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
    for (const auto& name : names) {
        std::string childRel = rel.empty() ? name : rel + "/" + name;
        std::string childFull = root + "/" + childRel;
        struct stat st;
        if (::lstat(childFull.c_str(), &st) != 0) continue;
        FileState state;
        state.type = st.st_mode & S_IFMT;
        // 07777 keeps the permission bits together with setuid, setgid and sticky.
        state.mode = st.st_mode & 07777;
        if (S_ISREG(st.st_mode)) {
            state.content = readWhole(childFull);
        } else if (S_ISLNK(st.st_mode)) {
            char target[4096];
            // readlink() adds no terminating zero, so the length has to come from its result.
            ssize_t n = ::readlink(childFull.c_str(), target, sizeof target);
            if (n > 0) state.content.assign(target, static_cast<size_t>(n));
        }
        // Directories and special files keep an empty content, which leaves type and mode as what
        // is compared for them.
        into[childRel] = state;
        if (S_ISDIR(st.st_mode)) snapshotTree(root, childRel, into);
    }
}

std::string describeType(mode_t type) {
    switch (type) {
    case S_IFREG: return "regular file";
    case S_IFDIR: return "directory";
    case S_IFLNK: return "symbolic link";
    default: return "special file";
    }
}

// A pseudo-terminal whose slave side is in raw mode, so the bytes the program
// writes arrive on the master side unchanged.
struct PseudoTerminal {
    // -1 means no terminal is in use; run() tests slave >= 0 before it drains or closes anything.
    int master = -1;
    int slave = -1;
};

// The caller owns both descriptors. O_NOCTTY keeps the terminal from becoming the controlling
// terminal of the test process, and the slave can be opened only after grantpt and unlockpt.
PseudoTerminal openPseudoTerminal() {
    PseudoTerminal pty;
    pty.master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (pty.master < 0) fail("posix_openpt");
    if (::grantpt(pty.master) != 0 || ::unlockpt(pty.master) != 0) fail("grantpt/unlockpt");
    char name[256];
    if (::ptsname_r(pty.master, name, sizeof name) != 0) fail("ptsname");
    pty.slave = ::open(name, O_RDWR | O_NOCTTY);
    if (pty.slave < 0) fail(std::string("open ") + name);
    struct termios mode;
    if (::tcgetattr(pty.slave, &mode) != 0) fail("tcgetattr");
    ::cfmakeraw(&mode);
    // Without raw mode the terminal's output processing could turn each "\n" into "\r\n" and the
    // byte comparisons would fail.
    if (::tcsetattr(pty.slave, TCSANOW, &mode) != 0) fail("tcsetattr");
    return pty;
}

// Reads the master side until every slave descriptor is closed (EIO on Linux,
// end of file elsewhere).
Bytes drainTerminal(int master) {
    Bytes bytes;
    char buffer[65536];
    // The loop has no timeout. It ends only if the caller has closed its own slave descriptor
    // first, since that copy would keep the terminal open after the child is gone.
    for (;;) {
        struct pollfd p = {master, POLLIN, 0};
        if (::poll(&p, 1, -1) < 0) {
            if (errno == EINTR) continue;
            fail("poll");
        }
        ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            if (errno == EIO) break;
            fail("read terminal");
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
}

}  // namespace

// CP932 is the Windows form of Shift-JIS and includes the half-width katakana used in the texts
// below. Input that iconv cannot convert throws.
Bytes sjis(const char* utf8) {
    iconv_t cd = ::iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) fail("iconv_open CP932");
    std::string in = utf8;
    // Twice the input size is always enough: a kanji shrinks from three bytes to two, a half-width
    // katakana from three to one, and ASCII stays at one.
    std::string out(in.size() * 2 + 16, '\0');
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    size_t r = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    ::iconv_close(cd);
    if (r == static_cast<size_t>(-1)) fail(std::string("iconv of \"") + utf8 + "\"");
    // iconv lowers outLeft by what it wrote. For "abc" the buffer has 22 bytes, 19 are left over
    // and 3 are kept.
    out.resize(out.size() - outLeft);
    return out;
}

uint16_t dosTime(time_t when) {
    struct tm local;
    ::localtime_r(&when, &local);
    // Packs local time as hours from bit 11, minutes from bit 5 and two-second steps in the low
    // five bits. 13:45:30 gives 26624 + 1440 + 15 = 28079, and 13:45:31 gives the same value.
    return static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
}

std::string workFileNameFor(pid_t pid) {
    char name[16];
    // The remainder keeps the number to seven digits: pid 1234 gives "QEV#0001234" and pid
    // 12345678 gives "QEV#2345678".
    std::snprintf(name, sizeof name, "QEV#%07ld", static_cast<long>(pid) % 10000000L);
    return name;
}

bool runningAsRoot() { return ::geteuid() == 0; }

Scratch::Scratch() : scratch_(/*enter=*/false, "qev-e2e-") {
    if (!scratch_.ok()) fail("mkdtemp");
    // The directory is then opened to other users for reading and entering, which a run under
    // another user id may need.
    dir_ = scratch_.path();
    ::chmod(dir_.c_str(), 0755);
}

Scratch::~Scratch() = default;

std::string Scratch::path(const std::string& name) const { return dir_ + "/" + name; }

// Builds a path that is valid only from inside the scratch directory, where run() starts the
// program. It does not begin with '/', the character that also introduces options such as /D. The
// argument must contain something besides slashes, or substr throws.
std::string Scratch::fromRoot(const std::string& absolute) const {
    char resolved[PATH_MAX];
    // ".." climbs the physical tree, so links in the path are resolved before slashes are counted.
    // "/tmp/x" has two, so "/dev/full" becomes "../../dev/full".
    std::string real = ::realpath(dir_.c_str(), resolved) ? resolved : dir_;
    std::string up;
    for (char c : real)
        if (c == '/') up += "../";
    return up + absolute.substr(absolute.find_first_not_of('/'));
}

// The first chmod makes a read-only file from an earlier call writable again; it fails harmlessly
// when the file is new. The wanted mode is set last, so even mode 0444 can be filled, and the
// umask has no say in it.
void Scratch::write(const std::string& name, const Bytes& bytes, unsigned mode) {
    std::string full = path(name);
    ::chmod(full.c_str(), 0600);
    int fd = ::open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) fail("create " + full);
    size_t done = 0;
    while (done < bytes.size()) {
        // write() may accept only part of the data, so the loop continues from where it stopped.
        // Empty content skips the loop and leaves an empty file.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) fail("write " + full);
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    if (::chmod(full.c_str(), mode) != 0) fail("chmod " + full);
}

Bytes Scratch::read(const std::string& name) const { return readWhole(path(name)); }

// lstat looks at the entry itself, so a link whose target is absent still counts as existing.
bool Scratch::exists(const std::string& name) const {
    struct stat st;
    return ::lstat(path(name).c_str(), &st) == 0;
}

unsigned Scratch::mode(const std::string& name) const {
    struct stat st;
    if (::lstat(path(name).c_str(), &st) != 0) fail("lstat " + name);
    return st.st_mode & 07777;
}

void Scratch::mkdir(const std::string& name) {
    if (::mkdir(path(name).c_str(), 0755) != 0) fail("mkdir " + name);
}

// The target is stored exactly as given, so it may be absolute, like /dev/full, or relative to the
// link's own directory. Only the link name is placed under the scratch directory.
void Scratch::symlink(const std::string& target, const std::string& name) {
    if (::symlink(target.c_str(), path(name).c_str()) != 0) fail("symlink " + name);
}

void Scratch::hardlink(const std::string& existing, const std::string& name) {
    if (::link(path(existing).c_str(), path(name).c_str()) != 0) fail("link " + name);
}

// Sets both access and modification time, and returns the time so that a test can build its
// expected value from it.
time_t Scratch::touch(const std::string& name, time_t when) {
    struct timeval times[2] = {{when, 0}, {when, 0}};
    if (::utimes(path(name).c_str(), times) != 0) fail("utimes " + name);
    return when;
}

std::vector<std::string> Scratch::list() const { return entriesOf(dir_); }

std::vector<std::string> Scratch::workFiles() const {
    std::vector<std::string> names;
    // rfind with position 0 can match only at the start, so this is a prefix test. ".QEV#..." is
    // not matched here but by newOutputs().
    for (const auto& name : list())
        if (name.rfind("QEV#", 0) == 0) names.push_back(name);
    return names;
}

std::vector<std::string> Scratch::newOutputs() const {
    std::vector<std::string> names;
    for (const auto& name : list())
        if (name.rfind(".QEV#", 0) == 0) names.push_back(name);
    return names;
}

// Runs the program once and returns its streams and how it ended. Tree snapshots before and after
// enclose the run, and differences are added as test failures rather than thrown; failures of the
// harness's own system calls throw.
RunResult Scratch::run(const RunOptions& options) {
    // Changing the user id needs root. When the tests already run as someone else, the program
    // simply runs as that user.
    const bool asUser = options.asOrdinaryUser && runningAsRoot();
    const OrdinaryUser* user = asUser ? &ordinaryUser() : nullptr;
    if (asUser && !user->problem.empty())
        ADD_FAILURE() << "a run as an ordinary user that cannot be made; the test should have checked "
                         "whyNoOrdinaryUser(): " << user->problem;
    if (asUser) {
        chownTree(dir_, user->uid, user->gid);
        // Must follow chownTree(), which has just handed these files to the ordinary user along
        // with the rest.
        for (const std::string& name : options.keptByRoot)
            if (::lchown((dir_ + "/" + name).c_str(), 0, 0) != 0) fail("lchown " + name);
    }

    std::map<std::string, FileState> before;
    snapshotTree(dir_, "", before);

    // Standard output and error go to files outside the scratch directory.
    qevtest::ScratchDir captureDir(/*enter=*/false, "qev-e2e-capture-");
    if (!captureDir.ok()) fail("mkdtemp capture");
    std::string outPath = captureDir.file("stdout");
    std::string errPath = captureDir.file("stderr");
    // Files, unlike pipes, cannot fill up and block the child, so nothing has to read them while
    // it runs. They are opened for reading too because the parent reads the result back through
    // the same descriptors.
    int outFd = ::open(outPath.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    int errFd = ::open(errPath.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (outFd < 0 || errFd < 0) fail("create capture files");

    std::vector<std::string> argStrings;
    argStrings.push_back(asUser ? user->program : QEV_BINARY_PATH);
    argStrings.insert(argStrings.end(), options.args.begin(), options.args.end());
    // argv points into the strings of argStrings, so that vector must not grow or be reordered
    // from here on.
    std::vector<char*> argv;
    for (auto& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);

    PseudoTerminal pty;
    if (options.terminal != RunOptions::Terminal::None) pty = openPseudoTerminal();
    using Terminal = RunOptions::Terminal;
    // A stream not chosen for the terminal still goes to its capture file. With StdoutAndStderr
    // both arrive in one terminal stream, in the order they were written.
    const int childOut = options.terminal == Terminal::StdoutOnly || options.terminal == Terminal::StdoutAndStderr
                             ? pty.slave : outFd;
    const int childErr = options.terminal == Terminal::StderrOnly || options.terminal == Terminal::StdoutAndStderr
                             ? pty.slave : errFd;

    // Empties the stdio buffers before fork() duplicates them, so pending text cannot come out
    // twice.
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) fail("fork");
    if (pid == 0) {
        // The child leaves through _exit, so it never unwinds into the test framework or runs its
        // exit handlers. Status 126 means that preparation failed and 127 that exec failed; the
        // parent checks for both.
        if (::chdir(dir_.c_str()) != 0) _exit(126);
        int in = ::open("/dev/null", O_RDONLY);
        if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(childOut, 1) < 0 || ::dup2(childErr, 2) < 0) _exit(126);
        if (pty.slave >= 0) {
            ::close(pty.master);
            ::close(pty.slave);
        }
        for (const auto& [name, value] : options.env) ::setenv(name.c_str(), value.c_str(), 1);
        // Runs after the directory, streams and environment are set and before root rights are
        // given up. Limits and ignored signals set here stay in force across exec.
        if (options.beforeExec) options.beforeExec(::getpid());
        // The work file name depends on the child's pid, so the placeholder can be replaced only
        // after fork(). Assigning may move the string's storage, hence the renewed argv pointer;
        // both lists have the program at index 0, so the indexes agree.
        for (size_t i = 1; i < argStrings.size(); ++i) {
            if (argStrings[i] != kWorkFileArgument) continue;
            argStrings[i] = workFileNameFor(::getpid());
            argv[i] = argStrings[i].data();
        }
        if (asUser) {
            // setuid comes last, because after it the process no longer has the right to change
            // its groups.
            if (::setgroups(0, nullptr) != 0 || ::setgid(user->gid) != 0 || ::setuid(user->uid) != 0)
                _exit(126);
        }
        ::execv(argv[0], argv.data());
        // Reached only if execv failed, as it does not return on success.
        _exit(127);
    }
    Bytes terminal;
    // The parent's slave copy must be closed for the drain to end. Draining comes before waitpid
    // because a child with much output would block on a full terminal buffer and never exit.
    if (pty.slave >= 0) {
        ::close(pty.slave);
        terminal = drainTerminal(pty.master);
        ::close(pty.master);
    }
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0) {
        if (errno != EINTR) fail("waitpid");
    }

    RunResult result;
    result.pid = pid;
    // exec keeps the pid, so this is the same name the child computed for its arguments.
    result.workFileName = workFileNameFor(pid);
    result.terminal = std::move(terminal);
    // Without WUNTRACED, waitpid reports only ended children, so exactly one of these two tests
    // holds.
    if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
    ::lseek(outFd, 0, SEEK_SET);
    ::lseek(errFd, 0, SEEK_SET);
    // The child shared the file offsets and moved them to the end, hence the rewind before
    // reading. A stream sent to the terminal leaves its capture file empty.
    result.out = readFd(outFd);
    result.err = readFd(errFd);
    ::close(outFd);
    ::close(errFd);

    EXPECT_NE(result.status, 126) << "the child could not be prepared";
    EXPECT_NE(result.status, 127) << "could not exec " << argStrings[0];
    EXPECT_EQ(result.signal, options.endedBySignal) << "qev ended by signal " << result.signal;

    // Every file that was there before the run is as it was, unless named as output.
    std::map<std::string, FileState> after;
    snapshotTree(dir_, "", after);
    // Walks the earlier snapshot only, so files newly created by the run are not reported here;
    // tests look for them with list() or workFiles().
    for (const auto& [name, state] : before) {
        // A name listed in outputs is exempt from every check, removal included.
        if (std::find(options.outputs.begin(), options.outputs.end(), name) != options.outputs.end())
            continue;
        auto it = after.find(name);
        if (it == after.end()) {
            ADD_FAILURE() << "file guard: " << name << " was removed by the run";
            continue;
        }
        // Once the type differs, comparing mode and content would only add noise, so the file is
        // left at one failure.
        if (it->second.type != state.type) {
            ADD_FAILURE() << "file guard: " << name << " was a " << describeType(state.type)
                          << " and is now a " << describeType(it->second.type);
            continue;
        }
        if (it->second.mode != state.mode) {
            // Modes are printed in octal with a leading 0, as in "from 0644 to 0600".
            ADD_FAILURE() << "file guard: mode of " << name << " changed from 0" << std::oct
                          << state.mode << " to 0" << it->second.mode << std::dec;
        }
        if (it->second.content != state.content) {
            expectBytes("file guard: content of " + name, state.content, it->second.content);
        }
    }
    // Returns the whole tree to root, including files the ordinary user created during the run.
    if (asUser) chownTree(dir_, 0, 0);
    return result;
}

bool haveUtf8Locale() {
    const char* was = std::setlocale(LC_CTYPE, nullptr);
    // A copy is needed because the next setlocale() call may overwrite the string it returned. The
    // saved locale is put back whether or not the trial succeeds.
    std::string saved = was ? was : "C";
    bool ok = std::setlocale(LC_CTYPE, kUtf8Locale) != nullptr;
    std::setlocale(LC_CTYPE, saved.c_str());
    return ok;
}

// ---------------------------------------------------------------------------
// Console texts.

const Bytes kErase = "\x1b[2K\x1b[80D";

Bytes banner() {
    return "\n" + sjis("Ж QEV.EXE  VERSION 1.00  for ZELKO-II") + "\n" +
           "   Copyright (C) 2026 the QEV developers" + "\n" + "\n";
}

Bytes tagKind() { return "TAG"; }
Bytes batchKind() { return sjis("一括検索ﾘｽﾄ"); }
Bytes indexKind() { return sjis("ｲﾝﾃﾞｯｸｽ"); }

// Labels are converted to Shift-JIS, but the file names are inserted byte for byte, so a name must
// already be in the encoding in which the program prints it.
Bytes summary(const Bytes& inputKind, const std::string& inputName,
              const Bytes& outputKind, const std::string& outputName) {
    return sjis("   入力") + inputKind + sjis("ﾌｧｲﾙ名：") + inputName + "\n" +
           sjis("   書込") + outputKind + sjis("ﾌｧｲﾙ名：") + outputName + "\n\n";
}

Bytes usage() {
    return sjis(" > QEV [入力種別][書込形式][書込種別] [入力ﾌｧｲﾙ名][出力ﾌｧｲﾙ名] [-ｵﾌﾟｼｮﾝ];") + "\n" +
           "\n" +
           sjis("    入力ﾌｧｲﾙ種別   TAG : TAGﾘｽﾄﾌｧｲﾙ   Index : ｲﾝﾃﾞｯｸｽﾌｧｲﾙ") + "\n" +
           sjis("    書込ﾌｧｲﾙ形式   Bin : ﾊﾞｲﾅﾘｰ形式   Text  : ﾃｷｽﾄ形式") + "\n" +
           sjis("    書込ﾌｧｲﾙ種別   TAG : TAGﾘｽﾄﾌｧｲﾙ   Index : ｲﾝﾃﾞｯｸｽﾌｧｲﾙ") + "\n" +
           sjis("    {-|/} ｵﾌﾟｼｮﾝ   Line: 行番号変換   fPtr  : ﾌｧｲﾙﾎﾟｲﾝﾀ変換");
}

// A null argument leaves out the line that names the refused argument; the rest of the text is the
// same.
Bytes usageFailure(const char* refused) {
    Bytes named = refused != nullptr ? sjis("   引数<< ") + refused + sjis(" >>が無効です.") + "\n" : "";
    return banner() + named + kErase + usage() + "\a\n";
}

Bytes openFailure(const char* whichUtf8, const std::string& name) {
    return sjis(whichUtf8) + sjis("ﾌｧｲﾙ：") + name + sjis(" がｵｰﾌﾟﾝ出来ません.");
}

Bytes exitMessage(const char* messageUtf8) { return kErase + sjis(messageUtf8) + "\a\n"; }

Bytes successTail() { return kErase + "\n" + sjis("おまちどおさまでした.") + "\a\n"; }

Bytes progressLine() { return kErase + "\x1b[5m   " + sjis("ﾃﾞｰﾀ解析中...") + "\x1b[m  "; }

// The cursor is saved, the text written, the rest of the line cleared and the cursor restored, so
// each count overwrites the one before.
Bytes runningCount(uint32_t count, const Bytes& name) {
    char digits[16];
    // "%05u" pads but does not cut: 7 gives "00007" and 123456 gives all six digits. The same
    // holds for the other counts below.
    std::snprintf(digits, sizeof digits, "%05u", count);
    // The limit is 50 bytes, not characters, so a two-byte character can be cut in half at the
    // end.
    return "\x1b[s" + std::string(digits) + " " + name.substr(0, 50) + "\x1b[0K\x1b[u";
}

Bytes lineTableStart() { return sjis("ﾌｧｲﾙ行情報取得中..."); }

Bytes lineTableCounts(uint32_t lines) {
    Bytes text = lineTableStart();
    // Counts run one past the number of lines: for 2 lines the text shows 00001, 00002 and 00003,
    // and for 0 lines just 00001.
    for (uint32_t k = 1; k <= lines + 1; ++k) text += runningCount(k, "");
    return text;
}

Bytes doneLine(uint32_t count) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%05u", count);
    return kErase + "   " + digits + sjis(" 個のTAGを解析しました.") + "\n";
}

Bytes errorReport(uint32_t line, const Bytes& shown) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%05u", line);
    // The report takes the place of the progress line, which is therefore expected again right
    // after it. The shown text is cut to 45 bytes.
    return kErase + "   ERORR:" + digits + sjis("（行番号不正）") + shown.substr(0, 45) + "\n" +
           progressLine();
}

Bytes tagListComment() {
    const char* lines[] = {
        ";",
        "; 先頭に ';' が指定されている場合はその行をコメントとみなします.",
        ";",
        ";   <TAG書式>   ﾌｧｲﾙ名[ ]{[(]行番号[)]|<ﾌｧｲﾙﾎﾟｲﾝﾀ>}[ ]:ｺﾒﾝﾄ文字列",
        ";",
    };
    Bytes text;
    // These lines belong to an output file and end in CR LF, unlike the console texts with their
    // bare "\n".
    for (const char* line : lines) text += sjis(line) + "\r\n";
    return text + "\r\n";
}

Bytes indexComment() {
    const char* lines[] = {
        ";",
        "; '=' を含む行のみをｲﾝﾃﾞｯｸｽﾃﾞｰﾀとして解析します。'=' を含んでいても、",
        "; 先頭に ';' が指定されている場合はその行をコメントとみなします.",
        ";",
    };
    Bytes text;
    for (const char* line : lines) text += sjis(line) + "\r\n";
    // An empty line closes the comment block, as in tagListComment().
    return text + "\r\n";
}

Bytes unconvertedLine(uint32_t count, const Bytes& firstName) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%05u", count);
    return kErase + "   " + digits + sjis(" 個のTAGを変換できませんでした. (") + firstName + ")\n";
}

Bytes unconvertedFileLines(const std::vector<std::pair<uint32_t, Bytes>>& files) {
    Bytes lines;
    char digits[16];
    // At most ten files are listed, in the order given. With 12 files, ten lines are followed by
    // one that says 2 more.
    for (size_t i = 0; i < files.size() && i < 10; ++i) {
        std::snprintf(digits, sizeof digits, "%05u", files[i].first);
        lines += kErase + "   " + digits + sjis(" 個: ") + files[i].second + "\n";
    }
    if (files.size() > 10) lines += kErase + sjis("   ほか ") + std::to_string(files.size() - 10) + sjis(" ﾌｧｲﾙ") + "\n";
    return lines;
}

// For the case where a single file holds all the unconverted entries, so the total and the
// per-file line carry the same count and name.
Bytes unconvertedLines(uint32_t count, const Bytes& name) {
    return unconvertedLine(count, name) + unconvertedFileLines({{count, name}});
}

// Puts the pieces in the order the program prints them; beforeTail takes whatever a test expects
// between the summary and the closing message.
Bytes successErr(const Bytes& inputKind, const std::string& inputName,
                 const Bytes& outputKind, const std::string& outputName, const Bytes& beforeTail) {
    return banner() + summary(inputKind, inputName, outputKind, outputName) + beforeTail + successTail();
}

Bytes workRecord(const Bytes& tagFile, char mark, uint32_t location, const Bytes& keyText) {
    Bytes record = tagFile;
    // The zero is appended as a char; as a string literal it would be empty and add nothing.
    record += '\0';
    record += mark;
    record += le32(location);
    record += keyText;
    // A line end is added only when the key text has no '\r' at all: "hello" becomes "hello\r\n",
    // while "hello\r\n" stays as it is. The closing zero follows in both cases.
    if (keyText.find('\r') == Bytes::npos) record += "\r\n";
    record += '\0';
    return record;
}

}  // namespace e2e
