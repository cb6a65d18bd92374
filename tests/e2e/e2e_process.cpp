// The run as a process among others: started with standard descriptors
// closed, writing to a console nobody reads, stopped by a signal (alone or in
// a shell's loop), two runs writing one output at the same time, and a device
// output that another process holds a lock on.
#include "harness.h"
#include "ordinary_user.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace e2e {
namespace {

// A TAG file and a list of `entries` entries that name its lines, so that a
// run with -P writes far more console text than one pipe holds.
void writeBigList(Scratch& scratch, const std::string& name, int entries, const char* comment) {
    std::vector<Bytes> lines;
    for (int k = 1; k <= 100; ++k) lines.push_back("line " + std::to_string(k));
    scratch.write("DOC.TXT", crlf(lines));
    lines.clear();
    for (int i = 0; i < entries; ++i)
        lines.push_back("DOC.TXT(" + std::to_string(i % 100 + 1) + "):" + comment + " " + std::to_string(i));
    scratch.write(name, crlf(lines));
}

// Makes descriptor 1 the write end of a new pipe; returns its read end, or
// ends the child.
int stdoutToPipe() {
    int ends[2];
    if (::pipe(ends) != 0 || ::dup2(ends[1], 1) != 1) _exit(126);
    ::close(ends[1]);
    return ends[0];
}

TEST(Process, ClosedStandardDescriptorsAreNeverTakenByAFile) {
    struct Command {
        std::vector<std::string> args;
        int status;
    };
    const Command commands[] = {
        {{"TTT", "IN.LST", "OUT", "-P"}, 0},
        {{"TBT", "IN.LST", "OUT"}, 0},
        {{"TBT", "NONE.LST", "OUT"}, 5},  // no records: the output is the placeholder
    };
    const std::vector<int> closedSets[] = {{0}, {1}, {2}, {0, 1}, {0, 2}, {1, 2}, {0, 1, 2}};
    for (const auto& command : commands) {
        Scratch scratch;
        writeBigList(scratch, "IN.LST", 50, "entry");
        scratch.write("NONE.LST", crlf({"; only a comment"}));
        RunResult normal = scratch.run(command.args, {"OUT"});
        ASSERT_EQ(normal.status, command.status);
        // A run that fails leaves no output where there was none.
        const bool made = scratch.exists("OUT");
        EXPECT_EQ(made, command.status == 0);
        const Bytes expected = made ? scratch.read("OUT") : "";
        for (const auto& closed : closedSets) {
            std::string label = command.args[0] + " " + command.args[1] + ", closed:";
            for (int fd : closed) label += " " + std::to_string(fd);
            SCOPED_TRACE(label);
            RunOptions options;
            options.args = command.args;
            options.outputs = {"OUT"};
            options.beforeExec = [closed](pid_t) {
                for (int fd : closed) ::close(fd);
            };
            RunResult r = scratch.run(options);
            EXPECT_EQ(r.status, command.status);
            EXPECT_EQ(scratch.exists("OUT"), made) << label;
            if (made) expectBytes(label + ": output", expected, scratch.read("OUT"));
            bool outClosed = std::find(closed.begin(), closed.end(), 1) != closed.end();
            bool errClosed = std::find(closed.begin(), closed.end(), 2) != closed.end();
            expectBytes(label + ": stdout", outClosed ? "" : normal.out, r.out);
            expectBytes(label + ": stderr", errClosed ? "" : normal.err, r.err);
        }
    }
}

TEST(Process, ConsoleThatNobodyReadsChangesNothing) {
    struct Case {
        const char* name;
        bool reader;  // a reader takes 10 bytes and goes, or there is none at all
    };
    for (const Case c : {Case{"no reader", false}, Case{"a reader of 10 bytes", true}}) {
        SCOPED_TRACE(c.name);
        Scratch scratch;
        writeBigList(scratch, "IN.LST", 5000, "entry");
        const std::vector<std::string> args = {"TTT", "IN.LST", "OUT.TXT", "-P"};
        RunResult normal = scratch.run(args, {"OUT.TXT"});
        ASSERT_EQ(normal.status, 0);
        ASSERT_GT(normal.out.size(), 65536u) << "more console text than a pipe holds";
        const Bytes expected = scratch.read("OUT.TXT");

        RunOptions options;
        options.args = args;
        options.outputs = {"OUT.TXT"};
        bool reader = c.reader;
        options.beforeExec = [reader](pid_t) {
            int readEnd = stdoutToPipe();
            if (reader && ::fork() == 0) {
                char taken[10];
                size_t got = 0;
                while (got < sizeof taken) {
                    ssize_t n = ::read(readEnd, taken + got, sizeof taken - got);
                    if (n <= 0) break;
                    got += static_cast<size_t>(n);
                }
                _exit(0);
            }
            ::close(readEnd);
        };
        RunResult r = scratch.run(options);
        EXPECT_EQ(r.status, 0);
        expectBytes("stderr", normal.err, r.err);
        expectBytes("output", expected, scratch.read("OUT.TXT"));
        EXPECT_TRUE(scratch.workFiles().empty());
    }
}

// In the child: the stopping signals take their default action and none
// is blocked, whatever the test itself was started with.
void leaveStopSignalsToTheProgram() {
    for (int number : {SIGINT, SIGTERM, SIGHUP}) ::signal(number, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// In the child: standard output becomes a pipe of one page that a helper
// process leaves unread until it is full, so the run blocks writing its
// console; the helper then sends `signal` and reads the pipe to its end.
// With `anyBytes` the helper waits only for the first bytes and a moment
// more: a run whose writes are whole pages blocks before the pipe is full.
void stopWhenBlocked(pid_t run, int signal, bool anyBytes = false) {
    int readEnd = stdoutToPipe();
    int capacity = ::fcntl(1, F_SETPIPE_SZ, 4096);
    if (capacity < 0) _exit(126);
    if (::fork() == 0) {
        // The watcher drains the pipe until the run has gone; it must not
        // hold the pipe's writing end itself, or it would wait for ever.
        ::close(1);
        int held = 0;
        const int enough = anyBytes ? 1 : capacity;
        for (int wait = 0; wait < 10000 && held < enough; ++wait) {
            struct timespec pause = {0, 1000000};
            ::nanosleep(&pause, nullptr);
            if (::ioctl(readEnd, FIONREAD, &held) != 0) break;
        }
        if (anyBytes) {
            struct timespec moment = {0, 100000000};
            ::nanosleep(&moment, nullptr);
        }
        ::kill(run, signal);
        char drain[4096];
        while (::read(readEnd, drain, sizeof drain) > 0) {
        }
        _exit(0);
    }
    ::close(readEnd);
}

TEST(Process, StopSignalEndsTheRunAndRemovesTheWorkFile) {
    struct Case {
        int signal;
        const char* mode;
        bool workDump;
        bool ignored;   // ignored when the run starts, as under nohup
        bool fallback;  // a current directory that may not be written: the work file is in TMPDIR
    };
    const Case cases[] = {
        {SIGTERM, "TBI", false, false, false}, {SIGINT, "TBI", false, false, false},
        {SIGHUP, "TBI", false, false, false},  {SIGTERM, "TTT", true, false, false},
        {SIGHUP, "TBI", false, true, false},   {SIGINT, "TBI", false, true, false},
        {SIGINT, "TBI", false, false, true},
    };
    for (const auto& c : cases) {
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(std::string(strsignal(c.signal)) + " " + c.mode + (c.workDump ? ", -D" : "") +
                         (c.ignored ? ", ignored" : "") + (c.fallback ? ", work file in TMPDIR" : "") +
                         (existing ? ", an old output" : ""));
            if (c.fallback && !whyNoOrdinaryUser().empty()) continue;  // root ignores the directory's mode
            Scratch scratch;
            writeBigList(scratch, "IN.LST", 5000, "entry");
            scratch.mkdir("tmp");
            scratch.mkdir("rw");
            ::chmod(scratch.path("tmp").c_str(), 0777);
            ::chmod(scratch.path("rw").c_str(), 0777);
            const bool index = c.mode[2] == 'I';
            const std::string output = std::string(c.fallback ? "rw/" : "") + (index ? "OUT.BDX" : "OUT.TXT");
            RunOptions options;
            options.args = {c.mode, "IN.LST", output, "-P"};
            if (c.workDump) options.args.push_back("-D");
            // A stopped run leaves an old output as it was (the harness checks
            // every file it is not told may change) and makes none.
            if (existing) scratch.write(output, "an earlier list\r\n");
            if (!existing || c.ignored) options.outputs = {output};
            options.env = {{"TMPDIR", scratch.path("tmp")}};
            options.asOrdinaryUser = c.fallback;
            options.endedBySignal = c.ignored ? 0 : c.signal;
            options.beforeExec = [c](pid_t pid) {
                // Whatever the test itself was started with, the signal is either
                // left to the program or ignored.
                leaveStopSignalsToTheProgram();
                if (c.ignored) ::signal(c.signal, SIG_IGN);
                stopWhenBlocked(pid, c.signal);
            };
            if (c.fallback) {
                ASSERT_EQ(::chmod(scratch.dir().c_str(), 0555), 0);
            }
            RunResult r = scratch.run(options);
            ::chmod(scratch.dir().c_str(), 0755);
            const Bytes kind = index ? indexKind() : tagKind();
            if (c.ignored) {
                EXPECT_EQ(r.status, 0) << "an ignored signal stays ignored";
                expectBytes("stderr", successErr(tagKind(), "IN.LST", kind, output), r.err);
            } else {
                EXPECT_EQ(r.signal, c.signal) << "the run ends by the signal itself";
                expectBytes("stderr", banner() + summary(tagKind(), "IN.LST", kind, output), r.err);
            }
            EXPECT_EQ(scratch.workFiles(), c.workDump ? std::vector<std::string>{r.workFileName}
                                                      : std::vector<std::string>{});
            EXPECT_TRUE(entriesOf(scratch.path("tmp")).empty());
            if (!c.ignored && !existing) {
                EXPECT_FALSE(scratch.exists(output)) << "the stopped run made an output";
            }
            const std::string folder = c.fallback ? scratch.path("rw") : scratch.dir();
            for (const std::string& name : entriesOf(folder)) EXPECT_NE(name.rfind(".QEV#", 0), 0u) << name << " left";
        }
    }
}

// Runs `args` into OUT.TXT and sends `signal` once the run is blocked
// writing: the run ends by the signal itself, with `err` on standard error
// and no work file left.
void expectEndedWhenBlocked(Scratch& scratch, const std::vector<std::string>& args, int signal, const Bytes& err) {
    RunOptions options;
    options.args = args;
    options.endedBySignal = signal;
    scratch.write("OUT.TXT", "an earlier list\r\n");  // left as it was: checked by the harness
    options.beforeExec = [signal](pid_t pid) {
        leaveStopSignalsToTheProgram();
        stopWhenBlocked(pid, signal, /*anyBytes=*/true);
    };
    RunResult r = scratch.run(options);
    EXPECT_EQ(r.signal, signal) << "the run ends by the signal itself";
    expectBytes("stderr", err, r.err);
    EXPECT_TRUE(scratch.workFiles().empty());
    EXPECT_TRUE(scratch.newOutputs().empty());
}

// A text conversion with no option blocked writing the counts; the
// stopping signal still ends it.
TEST(Process, StopSignalEndsATextConversionBlockedWritingItsCounts) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        Scratch scratch;
        writeBigList(scratch, "IN.LST", 20000, "entry");
        expectEndedWhenBlocked(scratch, {"TTI", "IN.LST", "OUT.TXT"}, signal,
                               banner() + summary(tagKind(), "IN.LST", indexKind(), "OUT.TXT"));
    }
}

// A conversion of locations blocked writing the measuring of a large TAG
// file; the stopping signal still ends it.
TEST(Process, StopSignalEndsAConversionOfLocationsBlockedInItsMeasuring) {
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        Scratch scratch;
        std::vector<Bytes> lines;
        for (int k = 1; k <= 200000; ++k) lines.push_back("a line of a large file " + std::to_string(k));
        scratch.write("BIG.TXT", crlf(lines));
        lines.clear();
        for (int i = 0; i < 20000; ++i) lines.push_back("BIG.TXT(" + std::to_string(i * 7 % 200000 + 1) + "):entry");
        scratch.write("IN.LST", crlf(lines));
        expectEndedWhenBlocked(scratch, {"TTT", "IN.LST", "OUT.TXT", "-P"}, signal,
                               banner() + summary(tagKind(), "IN.LST", tagKind(), "OUT.TXT"));
    }
}

// A process started with its standard output on a pipe of one page that
// nobody reads yet, so that it blocks in the middle of its run once the
// page is full.
struct BlockedRun {
    pid_t pid = -1;
    int console = -1;  // the pipe's read end

    // Waits (up to 10 s) until the page is full.
    void waitUntilBlocked() const {
        int capacity = ::fcntl(console, F_GETPIPE_SZ);
        int held = 0;
        for (int wait = 0; wait < 10000 && held < capacity; ++wait) {
            struct timespec pause = {0, 1000000};
            ::nanosleep(&pause, nullptr);
            if (::ioctl(console, FIONREAD, &held) != 0) break;
        }
        EXPECT_GE(held, capacity) << "the run never filled its console";
    }
    // Reads the console to its end and returns the wait status.
    int finish() const {
        char drain[4096];
        while (::read(console, drain, sizeof drain) > 0) {
        }
        ::close(console);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0)
            if (errno != EINTR) return -1;
        return status;
    }
};

// Starts `argv` in `dir`, in a process group of its own when `ownGroup`,
// with the stopping signals left to it and standard error on /dev/null.
BlockedRun startBlocked(const std::string& dir, std::vector<std::string> argv, bool ownGroup) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return {};
    ::fcntl(ends[0], F_SETPIPE_SZ, 4096);
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        if (ownGroup) ::setpgid(0, 0);
        leaveStopSignalsToTheProgram();
        int null = ::open("/dev/null", O_RDWR);
        if (::chdir(dir.c_str()) != 0 || null < 0 || ::dup2(null, 0) != 0 || ::dup2(ends[1], 1) != 1 ||
            ::dup2(null, 2) != 2)
            _exit(126);
        ::execv(args[0], args.data());
        _exit(127);
    }
    if (ownGroup && pid > 0) ::setpgid(pid, pid);
    ::close(ends[1]);
    return {pid, ends[0]};
}

// Ctrl-C in a shell loop of runs: the signal goes to the whole process group,
// the run in progress removes its work file and ends by the signal, and the
// shell, seeing its command stopped by it, stops the loop.
TEST(Process, InterruptStopsAShellLoopOfRuns) {
    const char* shell = "/bin/bash";
    if (::access(shell, X_OK) != 0) GTEST_SKIP() << "no " << shell;
    Scratch scratch;
    writeBigList(scratch, "IN.LST", 5000, "entry");
    const std::string loop =
        "for i in 1 2 3; do echo start $i >> LOG; \"$0\" TBI IN.LST OUT$i.BDX -P; echo status $? >> LOG; done";
    BlockedRun run = startBlocked(scratch.dir(), {shell, "-c", loop, QEV_BINARY_PATH}, true);
    ASSERT_GT(run.pid, 0);
    run.waitUntilBlocked();
    ::kill(-run.pid, SIGINT);
    int status = run.finish();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "the shell ends by the interrupt";
    expectBytes("runs started", "start 1\n", scratch.read("LOG"));
    EXPECT_TRUE(scratch.workFiles().empty());
    EXPECT_FALSE(scratch.exists("OUT2.BDX"));
}

// Starts qev in `dir` with its console on /dev/null, without waiting for it.
pid_t startQev(const std::string& dir, std::vector<std::string> args) {
    args.insert(args.begin(), QEV_BINARY_PATH);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_RDWR);
        if (::chdir(dir.c_str()) != 0 || null < 0) _exit(126);
        for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
        ::execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

TEST(Process, TwoRunsOnOneOutputLeaveOneRunsWholeOutput) {
    Scratch scratch;
    writeBigList(scratch, "A.LST", 20000, "first list");
    writeBigList(scratch, "B.LST", 15000, "second");
    const std::vector<std::string> runA = {"TTT", "A.LST", "OUT.TXT", "-P"};
    const std::vector<std::string> runB = {"TTT", "B.LST", "OUT.TXT", "-P"};
    ASSERT_EQ(scratch.run(runB, {"OUT.TXT"}).status, 0);
    const Bytes outputB = scratch.read("OUT.TXT");
    ASSERT_EQ(scratch.run(runA, {"OUT.TXT"}).status, 0);
    const Bytes outputA = scratch.read("OUT.TXT");
    for (int trial = 0; trial < 8; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        pid_t other = startQev(scratch.dir(), runB);
        ASSERT_GT(other, 0);
        RunResult r = scratch.run(runA, {"OUT.TXT", workFileNameFor(other)});
        int status = 0;
        ASSERT_EQ(::waitpid(other, &status, 0), other);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        Bytes output = scratch.read("OUT.TXT");
        EXPECT_TRUE(output == outputA || output == outputB)
            << "the output, " << output.size() << " bytes, is neither run's whole output ("
            << outputA.size() << " or " << outputB.size() << " bytes)";
        EXPECT_TRUE(scratch.workFiles().empty());
    }
}

// A list that names its own output as a TAG file measures the output as it
// was before the run: the new list is written beside it. A second run on
// that output, started while the first is held up in the middle of its list,
// does not wait for it, and the output ends as one run's whole output.
TEST(Process, ListThatReadsItsOwnOutputReadsTheOldList) {
    Scratch scratch;
    writeBigList(scratch, "B.LST", 3000, "second");
    std::vector<Bytes> lines = {"OUT.TXT(2):the output itself"};
    for (int i = 0; i < 5000; ++i) lines.push_back("DOC.TXT(" + std::to_string(i % 100 + 1) + "):first " + std::to_string(i));
    scratch.write("A.LST", crlf(lines));
    scratch.write("OUT.TXT", "old line one\r\nold line two\r\n");
    const std::vector<std::string> runB = {"TTT", "B.LST", "OUT.TXT", "-P"};

    BlockedRun first = startBlocked(scratch.dir(), {QEV_BINARY_PATH, "TTT", "A.LST", "OUT.TXT", "-P"}, false);
    ASSERT_GT(first.pid, 0);
    first.waitUntilBlocked();
    pid_t second = startQev(scratch.dir(), runB);
    ASSERT_GT(second, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(second, &status, 0), second) << "the second run waited for the first";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const Bytes outputB = scratch.read("OUT.TXT");
    int firstStatus = first.finish();
    EXPECT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0);
    const Bytes outputA = scratch.read("OUT.TXT");
    EXPECT_EQ(outputA.find("OUT.TXT <0000014> :the output itself"), tagListComment().size())
        << "line 2 of the old output starts at byte 14";
    EXPECT_NE(outputA, outputB) << "the run that ended last gave the output";
    EXPECT_TRUE(scratch.newOutputs().empty());
}

// A device is written as it is and never locked: another process's lock on
// /dev/null does not hold a run up.
TEST(Process, DeviceOutputIsNotLocked) {
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(null, 0);
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(null, F_SETLK, &whole), 0);
    Scratch scratch;
    scratch.write("IN.LST", crlf({"DOC.TXT(12):hello world"}));
    const std::string name = scratch.fromRoot("/dev/null");
    RunOptions options;
    options.args = {"TTT", "IN.LST", name};
    options.beforeExec = [](pid_t) { ::alarm(10); };  // a run that waits is ended
    RunResult r = scratch.run(options);
    ::close(null);
    EXPECT_EQ(r.status, 0);
    expectBytes("stderr", successErr(tagKind(), "IN.LST", tagKind(), name), r.err);
}

}  // namespace
}  // namespace e2e
