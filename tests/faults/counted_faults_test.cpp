// Counted fault injection: for N = 1, 2, 3 ... the Nth open, read, write,
// seek, close, output lock or truncation, or stat (the kind, identity or
// time of a file) of a whole run, or the setting up of the standard
// descriptors and signals, fails (once, or from then on), and the run must
// end with the code that the failing step calls for, never with success
// unless the step is one whose failure the program rightly shrugs off, and
// never crash. The loop for an operation ends at the first run that reaches
// no Nth call.
//
// The runs happen in this process through runQev, in a scratch directory,
// with the platform table wrapped; the console (descriptors 1 and 2) is
// silenced and not counted.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/run_driver.h"
#include "support/console_capture.h"
#include "support/in_process_run.h"
#include "system/platform.h"

namespace {

using qev::platform::Ops;

enum class Op { Open, Read, Write, Seek, Close, Lock, Truncate, Setup, Stat, Rename };
const char* opName(Op op) {
    switch (op) {
    case Op::Open: return "open";
    case Op::Read: return "read";
    case Op::Write: return "write";
    case Op::Seek: return "seek";
    case Op::Close: return "close";
    case Op::Lock: return "lock";
    case Op::Truncate: return "truncate";
    case Op::Setup: return "descriptor or signal set-up";
    case Op::Stat: return "stat";
    case Op::Rename: return "rename";
    }
    return "?";
}

// What kind of file a descriptor or path is, for the expected outcome.
enum class FileRole { Input, Output, WorkFile, TagFile };

struct Injector {
    Op op = Op::Open;
    int failAt = 0;         // the Nth counted call fails; 0: none
    bool persistent = false;
    int calls = 0;
    bool hit = false;
    FileRole firstRole = FileRole::Input;  // role of the file of the first failure
    bool firstWasReading = false;          // the first failing close was of a file read
    bool firstOpensRun = false;            // the first failing open is of the run's own files
    std::map<int, std::string> paths;      // open descriptors
    std::set<int> reading;                 // descriptors opened for reading
    std::string inputName;
    std::string outputName;
};

Injector injector;

FileRole roleOf(const std::string& path) {
    if (path.rfind("QEV#", 0) == 0) return FileRole::WorkFile;
    // The new file that replaces the output.
    if (path.rfind(".QEV#", 0) == 0 || path.find("/.QEV#") != std::string::npos) return FileRole::Output;
    if (path == injector.inputName) return FileRole::Input;
    if (path == injector.outputName) return FileRole::Output;
    return FileRole::TagFile;
}

// Counts a call of `op` on a file of the given role; true when it must fail.
bool shouldFail(Op op, FileRole role) {
    if (op != injector.op) return false;
    ++injector.calls;
    bool fail = injector.calls == injector.failAt || (injector.persistent && injector.failAt > 0 && injector.calls > injector.failAt);
    if (fail && !injector.hit) {
        injector.hit = true;
        injector.firstRole = role;
    }
    return fail;
}

FileRole roleOfFd(int fd) {
    auto found = injector.paths.find(fd);
    return found == injector.paths.end() ? FileRole::TagFile : roleOf(found->second);
}

int faultyOpen(const char* path, qev::platform::OpenMode mode) {
    bool wasHit = injector.hit;
    if (shouldFail(Op::Open, roleOf(path))) {
        // The input and the new work file; not a TAG file.
        if (!wasHit) injector.firstOpensRun = roleOf(path) != FileRole::TagFile;
        return -1;
    }
    int fd = qev::platform::systemOps().open(path, mode);
    if (fd >= 0) {
        injector.paths[fd] = path;
        // An existing output opened to be replaced is only looked at, never written.
        bool forReading = mode == qev::platform::OpenMode::Read ||
                          mode == qev::platform::OpenMode::ReadNoWait ||
                          mode == qev::platform::OpenMode::WriteExisting;
        if (forReading) injector.reading.insert(fd);
        else injector.reading.erase(fd);
    }
    return fd;
}
int faultyOpenOutput(const char* path, bool* created) {
    bool wasHit = injector.hit;
    if (shouldFail(Op::Open, roleOf(path))) {
        if (!wasHit) injector.firstOpensRun = true;
        *created = false;
        return -1;
    }
    int fd = qev::platform::systemOps().openOutput(path, created);
    if (fd >= 0) {
        injector.paths[fd] = path;
        injector.reading.erase(fd);
    }
    return fd;
}
long faultyRead(int fd, void* buffer, std::size_t size) {
    if (shouldFail(Op::Read, roleOfFd(fd))) return -1;
    return qev::platform::systemOps().read(fd, buffer, size);
}
long faultyReadAt(int fd, void* buffer, std::size_t size, long long offset) {
    if (shouldFail(Op::Read, roleOfFd(fd))) return -1;
    return qev::platform::systemOps().readAt(fd, buffer, size, offset);
}
long faultyWrite(int fd, const void* buffer, std::size_t size) {
    if (shouldFail(Op::Write, roleOfFd(fd))) return -1;
    return qev::platform::systemOps().write(fd, buffer, size);
}
long long faultySeek(int fd, long long offset, qev::platform::SeekFrom from) {
    if (shouldFail(Op::Seek, roleOfFd(fd))) return -1;
    return qev::platform::systemOps().seek(fd, offset, from);
}
int faultyIdentifyOpen(int fd, qev::platform::FileIdentity* identity) {
    if (shouldFail(Op::Stat, roleOfFd(fd))) return -1;
    return qev::platform::systemOps().identifyOpen(fd, identity);
}
int faultyIdentifyPath(const char* path, qev::platform::FileIdentity* identity) {
    if (shouldFail(Op::Stat, roleOf(path))) return -1;
    return qev::platform::systemOps().identifyPath(path, identity);
}
int faultyDosTime(int fd, std::uint16_t* packed) {
    if (shouldFail(Op::Stat, roleOfFd(fd))) return -1;
    return qev::platform::systemOps().dosTime(fd, packed);
}
int faultyClose(int fd) {
    FileRole role = roleOfFd(fd);
    bool forReading = injector.reading.count(fd) == 1;
    injector.paths.erase(fd);
    injector.reading.erase(fd);
    int result = qev::platform::systemOps().close(fd);
    bool wasHit = injector.hit;
    if (shouldFail(Op::Close, role)) {
        if (!wasHit) injector.firstWasReading = forReading;
        return -1;
    }
    return result;
}

qev::platform::LockResult faultyLock(int fd) {
    if (shouldFail(Op::Lock, roleOfFd(fd))) return qev::platform::LockResult::Failed;
    return qev::platform::systemOps().lockForWriting(fd);
}
int faultyTruncate(int fd) {
    if (shouldFail(Op::Truncate, roleOfFd(fd))) return -1;
    return qev::platform::systemOps().truncate(fd);
}
int faultyRename(const char* from, const char* to) {
    if (shouldFail(Op::Rename, FileRole::Output)) return -1;
    return qev::platform::systemOps().rename(from, to);
}
int faultyOpenStandardDescriptors() {
    if (shouldFail(Op::Setup, FileRole::Input)) return -1;
    return qev::platform::systemOps().openStandardDescriptors();
}
int faultyCatchSignals() {
    if (shouldFail(Op::Setup, FileRole::Input)) return -1;
    return qev::platform::systemOps().catchSignals();
}

bool nameLeft(const char* prefix) {
    bool left = false;
    DIR* dir = opendir(".");
    if (dir == nullptr) return true;
    while (struct dirent* item = readdir(dir)) left = left || std::string(item->d_name).rfind(prefix, 0) == 0;
    closedir(dir);
    return left;
}

bool newOutputLeft() { return nameLeft(".QEV#"); }

class CountedFaults : public qevtest::InProcessScratch {
protected:
    void SetUp() override {
        InProcessScratch::SetUp();
        // Binary forms made by clean runs.
        ASSERT_EQ(qevtest::runInProcess({"TBT", "list.tgl", "list.kgl"}), 0);
        ASSERT_EQ(qevtest::runInProcess({"IBI", "list.idx", "list.bdx"}), 0);
    }

    // The outcomes a first failure of `op` on a file of `role` may give.
    static std::set<int> allowed(Op op, FileRole role, bool reading, bool persistent) {
        switch (op) {
        case Op::Open:
            // A TAG file that cannot be opened leaves the entry unconverted or
            // its time 0; the list, the output and the work file end the run.
            if (role == FileRole::TagFile) return persistent ? std::set<int>{0, 255} : std::set<int>{0};
            return {255};
        case Op::Read: return {4};
        case Op::Write: return {9};
        case Op::Seek: return {3, 4};
        case Op::Close:
            // A TAG file closed after reading its time: 8. A file that was
            // only read loses nothing by a failed close; a written one does.
            if (!reading) return {9};
            if (persistent) return std::set<int>{0, 8, 9};
            return role == FileRole::TagFile ? std::set<int>{0, 8} : std::set<int>{0};
        // An output that cannot be locked cannot be opened for this run.
        case Op::Lock:
        case Op::Truncate: return {255};
        case Op::Setup: return {8};
        case Op::Rename: return {9};
        case Op::Stat:
            // The input's identity: 3; the output's refuses it. A TAG file
            // whose kind cannot be read is not converted from; its time
            // cannot be read: 13.
            if (role == FileRole::TagFile) return {0, 13};
            return role == FileRole::Output ? std::set<int>{255} : std::set<int>{3};
        }
        return {};
    }

};

TEST_F(CountedFaults, EveryFailingCallEndsWithItsCode) {
    const std::vector<std::vector<std::string>> commands = {
        {"TTT", "list.tgl", "out.txt", "-P"}, {"TTI", "list.tgl", "out.txt", "-L"},
        {"TBT", "list.tgl", "out.kgl"},       {"TBI", "list.tgl", "out.bdx", "-P"},
        {"ITT", "list.idx", "out.txt", "-P"}, {"ITI", "list.bdx", "out.txt", "-L"},
        {"IBT", "list.bdx", "out.kgl"},       {"IBI", "list.idx", "out.bdx", "-D"},
        {"TTT", "list.kgl", "out.txt", "-L"}, {"TBI", "list.kgl", "out.bdx"},
        {"TTI", "list.tgl", "out.txt", "-D"},
    };
    const std::string inputs[] = {"list.tgl", "list.idx", "list.kgl", "list.bdx"};
    std::map<std::string, std::string> before;
    for (const std::string& name : inputs) before[name] = qevtest::readFile(name);

    const std::string oldOutput = "an output of an earlier run\r\n";
    for (const auto& command : commands) {
        for (Op op : {Op::Open, Op::Read, Op::Write, Op::Seek, Op::Close, Op::Lock, Op::Truncate, Op::Setup,
                      Op::Stat, Op::Rename}) {
            for (bool persistent : {false, true}) {
                for (int n = 1;; ++n) {
                    qevtest::writeFile(command[2], oldOutput);
                    injector = Injector{};
                    injector.op = op;
                    injector.failAt = n;
                    injector.persistent = persistent;
                    injector.inputName = command[1];
                    injector.outputName = command[2];
                    Ops& ops = qev::platform::ops();
                    ops.open = faultyOpen;
                    ops.openOutput = faultyOpenOutput;
                    ops.read = faultyRead;
                    ops.readAt = faultyReadAt;
                    ops.write = faultyWrite;
                    ops.writeConsole = qevtest::silentWrite;
                    ops.seek = faultySeek;
                    ops.close = faultyClose;
                    ops.lockForWriting = faultyLock;
                    ops.truncate = faultyTruncate;
                    ops.openStandardDescriptors = faultyOpenStandardDescriptors;
                    ops.catchSignals = faultyCatchSignals;
                    ops.identifyOpen = faultyIdentifyOpen;
                    ops.identifyPath = faultyIdentifyPath;
                    ops.dosTime = faultyDosTime;
                    ops.rename = faultyRename;
                    int status = qevtest::runInProcess(command);
                    qev::platform::ops() = saved_;
                    qev::platform::ops().writeConsole = qevtest::silentWrite;
                    // Every run sets itself up and replaces its output; none
                    // locks or empties it.
                    EXPECT_TRUE(injector.hit || n > 1 || (op != Op::Setup && op != Op::Rename))
                        << command[0] << ": no " << opName(op);
                    EXPECT_TRUE((op != Op::Lock && op != Op::Truncate) || !injector.hit)
                        << command[0] << ": a replaced output was locked or emptied";
                    if (!injector.hit) break;
                    std::set<int> ok = allowed(op, injector.firstRole, injector.firstWasReading, persistent);
                    EXPECT_TRUE(ok.count(status) == 1)
                        << command[0] << " " << command[1] << ": " << opName(op) << " #" << n
                        << (persistent ? " and after" : " once") << " gave status " << status;
                    for (const std::string& name : inputs)
                        ASSERT_EQ(qevtest::readFile(name), before[name]) << name << " changed by " << command[0];
                    // A run that fails leaves the output as it was, and no new file.
                    if (status != 0) {
                        EXPECT_EQ(qevtest::readFile(command[2]), oldOutput)
                            << command[0] << ": " << opName(op) << " #" << n << " changed the output";
                    }
                    EXPECT_FALSE(newOutputLeft()) << command[0] << ": " << opName(op) << " #" << n;
                    ASSERT_LT(n, 10000) << "runaway loop";
                }
            }
        }
    }
}

// A file system that keeps no locks: the output is written unlocked, as
// though the lock had been taken.
TEST_F(CountedFaults, OutputIsWrittenWhereLocksAreNotKept) {
    ASSERT_EQ(qevtest::runInProcess({"TTT", "list.tgl", "locked.txt", "-P"}), 0);
    qev::platform::ops().lockForWriting = [](int) { return qev::platform::LockResult::Unsupported; };
    EXPECT_EQ(qevtest::runInProcess({"TTT", "list.tgl", "unlocked.txt", "-P"}), 0);
    EXPECT_EQ(qevtest::readFile("unlocked.txt"), qevtest::readFile("locked.txt"));
}

bool workFileLeft() { return nameLeft("QEV#"); }

// An output written in place (here one of two hard links) that cannot be
// locked or emptied fails as though it could not be opened: the work file
// made a moment before goes, and the output stays as it was.
TEST_F(CountedFaults, OutputThatCannotBeUsedIsLeftAsItWas) {
    const char* argv[] = {"qev", "TBI", "list.tgl", "out.bdx"};
    for (const bool lock : {true, false}) {
        SCOPED_TRACE(lock ? "lock" : "truncate");
        ::unlink("out.bdx");
        ::unlink("out.link");
        qevtest::writeFile("out.bdx", "old\r\n");
        ASSERT_EQ(::link("out.bdx", "out.link"), 0);
        qev::platform::ops() = saved_;
        qev::platform::ops().writeConsole = qevtest::silentWrite;
        if (lock) qev::platform::ops().lockForWriting = [](int) { return qev::platform::LockResult::Failed; };
        else qev::platform::ops().truncate = [](int) { return -1; };
        EXPECT_EQ(qev::runQev(4, argv), 255);
        EXPECT_EQ(qevtest::readFile("out.bdx"), "old\r\n");
        EXPECT_FALSE(workFileLeft());
        EXPECT_FALSE(newOutputLeft());
    }
}

// Runs `args` on the list big.tgl into out.x, which holds `old` before the
// run, with an emptying of the output that gives `emptied`. Gives the
// status, the output, standard output and standard error.
struct EmptyingRun {
    int status = -1;
    std::string output, out, err;
    bool workFileLeft = false;
};
EmptyingRun runWithEmptying(std::vector<const char*> args, const std::string& old, bool emptied, bool linked = true) {
    const qev::platform::Ops saved = qev::platform::ops();
    ::unlink("out.x");
    ::unlink("out.link");
    qevtest::writeFile("out.x", old);
    // A second name keeps the output in place.
    if (linked && ::link("out.x", "out.link") != 0) ADD_FAILURE() << "no hard link";
    qevtest::ConsoleCapture capture;
    if (!emptied) qev::platform::ops().truncate = [](int) { return -1; };
    std::vector<const char*> argv = {"qev", args[0], "big.tgl", "out.x"};
    argv.insert(argv.end(), args.begin() + 1, args.end());
    EmptyingRun run;
    run.status = qev::runQev(static_cast<int>(argv.size()), argv.data());
    qev::platform::ops() = saved;
    run.output = qevtest::readFile("out.x");
    run.out = capture.out();
    run.err = capture.err();
    run.workFileLeft = workFileLeft();
    return run;
}

// An output written in place that cannot be emptied ends the run before its analysis: no
// byte of the output, the work file or standard output is written.
TEST_F(CountedFaults, OutputThatCannotBeEmptiedLeavesNoTrace) {
    std::string lines;
    for (int i = 0; i < 20000; ++i) lines += "DOCS\\MEMO.TXT(2):key" + std::to_string(i) + " second\r\n";
    qevtest::writeFile("big.tgl", lines);
    const std::vector<std::vector<const char*>> modes = {{"TTT"}, {"TTI"}, {"TBI"}, {"TTT", "-P"}, {"TTI", "-P"}};
    for (const std::vector<const char*>& mode : modes) {
        SCOPED_TRACE(std::string(mode[0]) + (mode.size() > 1 ? " -P" : ""));
        const EmptyingRun run = runWithEmptying(mode, "old\r\n", false);
        EXPECT_EQ(run.status, 255);
        EXPECT_TRUE(run.output == "old\r\n") << "the output was written";
        EXPECT_FALSE(run.workFileLeft);
        EXPECT_EQ(run.out, "");
    }
}

// A list that names its own output as a TAG file finds an output written in
// place emptied: its entry is not converted through the lines of the old
// output (line 2 at byte 14). A replaced output is read as it was.
TEST_F(CountedFaults, OwnOutputNamedAsTagFileIsMeasuredAsTheRunFindsIt) {
    std::string lines = "out.x(2):the output itself\r\n";
    for (int i = 0; i < 20000; ++i) lines += "DOCS\\MEMO.TXT(2):key" + std::to_string(i) + " second\r\n";
    qevtest::writeFile("big.tgl", lines);
    for (const bool linked : {true, false}) {
        for (const char* mode : {"TTT", "TTI"}) {
            SCOPED_TRACE(std::string(mode) + (linked ? ", written in place" : ", replaced"));
            const EmptyingRun run = runWithEmptying({mode, "-P"}, "old line one\r\nold line two\r\n", true, linked);
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.output.find("<0000014>") != std::string::npos, !linked);
        }
    }
}

}  // namespace
