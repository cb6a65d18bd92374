// A run on one thread, watched from outside while it works: it has no
// other thread, it sleeps while its console or its input keeps it waiting,
// and what it leaves does not depend on how the system schedules it.
#include "harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "sanitized.h"

namespace e2e {
namespace {

// Starts qev in `dir` without waiting for it: standard input and standard
// error on /dev/null, standard output on `out` (on /dev/null when -1).
pid_t startWatched(const std::string& dir, std::vector<std::string> args, int out) {
    args.insert(args.begin(), QEV_BINARY_PATH);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_RDWR);
        if (::chdir(dir.c_str()) != 0 || null < 0 || ::dup2(null, 0) != 0 || ::dup2(out >= 0 ? out : null, 1) != 1 ||
            ::dup2(null, 2) != 2)
            _exit(126);
        ::execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// The exit status of `pid` once it ends, or -1 when it ended otherwise.
int exitStatusOf(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What /proc tells of a running process: its state letter and the clock
// ticks of processor time it has taken, in user and system mode together.
struct ProcessState {
    char state = '?';
    unsigned long long ticks = 0;
};
ProcessState stateOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    ProcessState result;
    // The name in brackets may hold blanks; the fields after it do not.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return result;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    std::vector<std::string> after;
    while (fields >> field) after.push_back(field);
    // state is field 3 of the line, utime and stime fields 14 and 15.
    if (after.size() < 13) return result;
    result.state = after[0][0];
    result.ticks = std::stoull(after[11]) + std::stoull(after[12]);
    return result;
}

void pause(long millis) {
    struct timespec wait = {millis / 1000, (millis % 1000) * 1000000};
    ::nanosleep(&wait, nullptr);
}

// Waits (up to 10 s) until `pid` has slept for five looks in a row.
bool waitUntilAsleep(pid_t pid) {
    int asleep = 0;
    for (int look = 0; look < 1000 && asleep < 5; ++look) {
        pause(10);
        asleep = stateOf(pid).state == 'S' ? asleep + 1 : 0;
    }
    return asleep == 5;
}

// The threads of a process: the entries of /proc/PID/task.
int threadsOf(pid_t pid) {
    DIR* tasks = ::opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
    if (tasks == nullptr) return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(tasks))
        if (entry->d_name[0] != '.') ++count;
    ::closedir(tasks);
    return count;
}

// A list of `entries` entries that name DOC.TXT, each with its own key.
Bytes listOf(int entries) {
    std::vector<Bytes> lines;
    for (int i = 0; i < entries; ++i)
        lines.push_back("DOC.TXT(" + std::to_string(i % 90 + 1) + "):K" + std::to_string(i * 7919 % 100003) + " entry");
    return crlf(lines);
}

// Every form of run, caught while it waits for the rest of its list on a
// FIFO: it has one thread, and ends well once the list ends.
TEST(OneThread, RunWaitingForItsInputHasOneThread) {
    const std::vector<std::vector<std::string>> runs = {
        {"TTT", "IN.LST", "OUT.TXT"},       {"TTI", "IN.LST", "OUT.TXT"},      {"TTT", "IN.LST", "OUT.TXT", "-P"},
        {"TTT", "IN.LST", "OUT.TXT", "-D"}, {"TBI", "IN.LST", "OUT.BDX"},      {"TBT", "IN.LST", "OUT.BTL"},
    };
    for (const std::vector<std::string>& args : runs) {
        SCOPED_TRACE(args[0] + (args.size() > 3 ? " " + args[3] : ""));
        Scratch scratch;
        scratch.write("DOC.TXT", repeat('\n', 100));
        ASSERT_EQ(::mkfifo(scratch.path("IN.LST").c_str(), 0644), 0);
        // Held open for reading and writing, so that the run's open does not
        // wait and its reads wait for more until this end is closed.
        const int list = ::open(scratch.path("IN.LST").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(list, 0);
        const Bytes first = listOf(1000);
        ASSERT_EQ(::write(list, first.data(), first.size()), static_cast<ssize_t>(first.size()));
        const pid_t pid = startWatched(scratch.dir(), args, -1);
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(waitUntilAsleep(pid)) << "the run never waited for its input";
        EXPECT_EQ(threadsOf(pid), 1);
        ::close(list);
        EXPECT_EQ(exitStatusOf(pid), 0);
        for (const auto& name : scratch.workFiles()) ::unlink(scratch.path(name).c_str());
    }
}

// A binary index build whose standard output nobody reads, from its start
// or from its build on: the run sleeps in its write, takes no processor
// time meanwhile, and ends well once its console is read again.
TEST(OneThread, StalledConsoleKeepsTheRunAsleep) {
    Scratch scratch;
    scratch.write("DOC.TXT", repeat('\n', 100));
    scratch.write("IN.LST", listOf(20000));
    for (const bool fromBuild : {false, true}) {
        SCOPED_TRACE(fromBuild ? "stalled in the build" : "stalled from the start");
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        ::fcntl(ends[0], F_SETPIPE_SZ, 4096);
        const pid_t pid = startWatched(scratch.dir(), {"TBI", "IN.LST", "OUT.BDX"}, ends[1]);
        ::close(ends[1]);
        ASSERT_GT(pid, 0);
        Bytes shown;
        char block[4096];
        if (fromBuild) {
            // The build's first pass starts with the second progress line.
            const Bytes progress = "\x1b[5m";
            while (shown.find(progress, shown.find(progress) + 1) == std::string::npos) {
                const ssize_t n = ::read(ends[0], block, sizeof block);
                ASSERT_GT(n, 0) << "the run ended before its build";
                shown.append(block, static_cast<std::size_t>(n));
            }
        }
        ASSERT_TRUE(waitUntilAsleep(pid)) << "the run never slept";
        const ProcessState before = stateOf(pid);
        pause(400);
        const ProcessState after = stateOf(pid);
        EXPECT_EQ(after.state, 'S');
        EXPECT_LE(after.ticks, before.ticks + 2) << "the run took processor time while it waited";
        while (::read(ends[0], block, sizeof block) > 0) {
        }
        ::close(ends[0]);
        EXPECT_EQ(exitStatusOf(pid), 0);
    }
}

// An output that cannot be emptied (a sealed memory file, as a file system
// that refuses truncation would) ends every form of run with its open
// failure, and not one of its bytes has changed.
TEST(OneThread, OutputThatCannotBeEmptiedIsLeftAsItWas) {
    Scratch scratch;
    scratch.write("DOC.TXT", repeat('\n', 100));
    scratch.write("IN.LST", listOf(20000));
    Bytes old;
    for (int i = 0; old.size() < 2000000; ++i) old += "an old line of the output " + std::to_string(i) + "\r\n";
    const std::vector<std::vector<std::string>> runs = {
        {"TTT"}, {"TTI"}, {"TTT", "-P"}, {"TTI", "-P"}, {"TBI"}, {"TBT"}, {"TTT", "-D"},
    };
    for (const std::vector<std::string>& form : runs) {
        const int output = ::memfd_create("output", MFD_ALLOW_SEALING);
        ASSERT_GE(output, 0);
        ASSERT_EQ(::write(output, old.data(), old.size()), static_cast<ssize_t>(old.size()));
        ASSERT_EQ(::fcntl(output, F_ADD_SEALS, F_SEAL_SHRINK), 0);
        const std::string name = scratch.fromRoot("/dev/fd/" + std::to_string(output));
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(form[0] + (form.size() > 1 ? " " + form[1] : "") + ", round " + std::to_string(round));
            std::vector<std::string> args = {form[0], "IN.LST", name};
            args.insert(args.end(), form.begin() + 1, form.end());
            RunResult r = scratch.run(args);
            EXPECT_EQ(r.status, 255);
            const Bytes kind = form[0][2] == 'I' ? indexKind() : form[0][1] == 'B' ? batchKind() : tagKind();
            expectBytes("stderr", banner() + summary(tagKind(), "IN.LST", kind, name) + openFailure("出力", name), r.err);
            expectBytes("stdout", "", r.out);
            EXPECT_TRUE(scratch.workFiles().empty());
            Bytes now(old.size() + 1, '\0');
            const ssize_t n = ::pread(output, now.data(), now.size(), 0);
            EXPECT_EQ(n, static_cast<ssize_t>(old.size())) << "the output's size changed";
            now.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
            EXPECT_TRUE(now == old) << "the output's bytes changed";
        }
        ::close(output);
    }
}

// A list that names its own output as a TAG file, at its first entry and
// again after many lines of the output are written: the output is measured
// as it stands then, the same bytes run after run.
TEST(OneThread, ListNamingItsOwnOutputGivesTheSameBytesEveryRun) {
    Scratch scratch;
    scratch.write("DOC.TXT", repeat('\n', 100));
    std::vector<Bytes> lines = {"OUT.TXT(2):the output at the start"};
    for (int i = 0; i < 10000; ++i) lines.push_back("DOC.TXT(" + std::to_string(i % 90 + 1) + "):entry " + std::to_string(i));
    lines.push_back(".\\OUT.TXT(3000):the output again");
    lines.push_back("OUT.TXT(5):the output a third time");
    scratch.write("IN.LST", crlf(lines));
    Bytes first;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        scratch.write("OUT.TXT", repeat('x', 300000) + "\r\nold line two\r\n");
        RunResult r = scratch.run({"TTT", "IN.LST", "OUT.TXT", "-P"}, {"OUT.TXT"});
        EXPECT_EQ(r.status, 0);
        const Bytes output = scratch.read("OUT.TXT");
        EXPECT_EQ(output.find("<0300002>"), std::string::npos) << "measured through the old output";
        if (round == 0) first = output;
        else EXPECT_TRUE(output == first) << "the output differs from the first run's";
    }
}

// A text conversion of locations and a binary index build succeed in a
// small address space.
TEST(OneThread, RunsSucceedInASmallAddressSpace) {
#ifdef QEV_E2E_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve more address space than these limits leave";
#else
    Scratch scratch;
    scratch.write("DOC.TXT", repeat('\n', 100));
    scratch.write("IN.LST", listOf(50000));
    for (const rlim_t megabytes : {12, 14, 16, 18}) {
        for (const std::vector<std::string>& args : {std::vector<std::string>{"TTT", "IN.LST", "OUT.TXT", "-P"},
                                                     std::vector<std::string>{"TBI", "IN.LST", "OUT.BDX"}}) {
            SCOPED_TRACE(args[0] + " under " + std::to_string(megabytes) + " MB");
            RunOptions options;
            options.args = args;
            options.outputs = {args[2]};
            options.beforeExec = [megabytes](pid_t) {
                const struct rlimit limit = {megabytes << 20, megabytes << 20};
                if (::setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
            };
            RunResult r = scratch.run(options);
            EXPECT_EQ(r.status, 0) << r.err;
        }
    }
#endif
}

}  // namespace
}  // namespace e2e
