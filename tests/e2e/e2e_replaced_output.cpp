// The output replaced whole: a run writes a new file beside the output and
// renames it over the output once it has ended well; what cannot be replaced
// by a rename (devices, FIFOs, the caller's descriptors, a file of several
// names, a file whose owner or mode a new file cannot take) is written in
// place. Each case checks the bytes, the inode and that no new file is left.
#include "harness.h"
#include "ordinary_user.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace e2e {
namespace {

const Bytes kList = crlf({"DOC.TXT(2):hello", "LIST_JUMP<5>:jump"});
const Bytes kOldOutput = crlf({"an earlier run's list"});

Bytes expectedOutput() { return tagListComment() + crlf({"DOC.TXT <0000004> :hello", "LIST_JUMP <0000005> :jump"}); }

ino_t inodeOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

struct ReplacedScratch : Scratch {
    ReplacedScratch() {
        write("IN.LST", kList);
        write("DOC.TXT", "ab\r\ncd\r\n");
    }
    RunResult convert(const std::string& output, std::vector<std::string> outputs, RunOptions options = {}) {
        options.args = {"TTT", "IN.LST", output, "-P"};
        options.outputs = std::move(outputs);
        return run(options);
    }
};

// The shapes an output can have on disk, and what a run does with each.
TEST(ReplacedOutput, RegularFilesAreReplacedAndLinksFollowed) {
    struct Case {
        const char* name;
        std::function<void(Scratch&)> make;  // makes OUT.TXT (and what it points at)
        std::string target;                  // the file that gets the list
        bool sameInode;                      // written in place
    };
    const Case cases[] = {
        {"no output yet", [](Scratch&) {}, "OUT.TXT", false},
        {"an old output", [](Scratch& s) { s.write("OUT.TXT", kOldOutput, 0640); }, "OUT.TXT", false},
        {"a symbolic link: its target replaced, the link kept",
         [](Scratch& s) {
             s.mkdir("lists");
             s.write("lists/REAL.TXT", kOldOutput);
             s.symlink("lists/REAL.TXT", "OUT.TXT");
         },
         "lists/REAL.TXT", false},
        {"a dangling link: its target made", [](Scratch& s) { s.symlink("MADE.TXT", "OUT.TXT"); }, "MADE.TXT", false},
        {"a hard link: written in place",
         [](Scratch& s) {
             s.write("OUT.TXT", kOldOutput);
             s.hardlink("OUT.TXT", "OTHER.TXT");
         },
         "OUT.TXT", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReplacedScratch scratch;
        c.make(scratch);
        const bool existed = scratch.exists(c.target);
        const unsigned mode = existed ? scratch.mode(c.target) : 0;
        const ino_t before = inodeOf(scratch.path(c.target));
        RunResult r = scratch.convert("OUT.TXT", {c.target, "OTHER.TXT"});
        EXPECT_EQ(r.status, 0);
        expectBytes("stderr", successErr(tagKind(), "IN.LST", tagKind(), "OUT.TXT"), r.err);
        expectBytes("output", expectedOutput(), scratch.read(c.target));
        if (existed) {
            EXPECT_EQ(scratch.mode(c.target), mode) << "the mode is carried over";
            EXPECT_EQ(inodeOf(scratch.path(c.target)) == before, c.sameInode);
        }
        if (c.sameInode) expectBytes("the other name", expectedOutput(), scratch.read("OTHER.TXT"));
        EXPECT_TRUE(scratch.newOutputs().empty());
    }
}

// Devices and the caller's own descriptors are written in place.
TEST(ReplacedOutput, DevicesAndDescriptorsAreWrittenInPlace) {
    for (const char* device : {"/dev/null"}) {
        ReplacedScratch scratch;
        const std::string name = scratch.fromRoot(device);
        RunResult r = scratch.convert(name, {});
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(scratch.newOutputs().empty());
    }
    {
        SCOPED_TRACE("/dev/fd/N on a file");
        ReplacedScratch scratch;
        scratch.write("HELD.TXT", kOldOutput);
        const ino_t before = inodeOf(scratch.path("HELD.TXT"));
        RunOptions options;
        options.beforeExec = [](pid_t) {
            int fd = ::open("HELD.TXT", O_WRONLY);
            if (fd < 0 || ::dup2(fd, 7) != 7) _exit(126);
        };
        RunResult r = scratch.convert(scratch.fromRoot("/dev/fd/7"), {"HELD.TXT"}, options);
        EXPECT_EQ(r.status, 0);
        expectBytes("output", expectedOutput(), scratch.read("HELD.TXT"));
        EXPECT_EQ(inodeOf(scratch.path("HELD.TXT")), before) << "written in place";
        EXPECT_TRUE(scratch.newOutputs().empty());
    }
    {
        SCOPED_TRACE("/dev/stdout into a file");
        ReplacedScratch scratch;
        scratch.write("CAUGHT.TXT", "");
        const ino_t before = inodeOf(scratch.path("CAUGHT.TXT"));
        RunOptions options;
        options.beforeExec = [](pid_t) {
            int fd = ::open("CAUGHT.TXT", O_WRONLY);
            if (fd < 0 || ::dup2(fd, 1) != 1) _exit(126);
        };
        RunResult r = scratch.convert(scratch.fromRoot("/dev/stdout"), {"CAUGHT.TXT"}, options);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(inodeOf(scratch.path("CAUGHT.TXT")), before) << "the caller's file, written in place";
        // The console's own lines go to the same file from its start, over
        // the list's first bytes: what counts is that the list went there.
        EXPECT_GE(scratch.read("CAUGHT.TXT").size(), expectedOutput().size());
        EXPECT_TRUE(scratch.newOutputs().empty());
    }
    {
        SCOPED_TRACE("a FIFO");
        ReplacedScratch scratch;
        ASSERT_EQ(::mkfifo(scratch.path("PIPE").c_str(), 0644), 0);
        RunOptions options;
        options.beforeExec = [](pid_t) {
            if (::fork() == 0) {
                int in = ::open("PIPE", O_RDONLY);
                int out = ::open("FROM.PIPE", O_WRONLY | O_CREAT | O_TRUNC, 0644);
                char buffer[4096];
                long n;
                while (in >= 0 && (n = ::read(in, buffer, sizeof buffer)) > 0)
                    if (::write(out, buffer, static_cast<size_t>(n)) != n) break;
                _exit(0);
            }
        };
        RunResult r = scratch.convert("PIPE", {"FROM.PIPE"}, options);
        EXPECT_EQ(r.status, 0);
        for (int wait = 0; wait < 1000 && scratch.read("FROM.PIPE").size() < expectedOutput().size(); ++wait) ::usleep(2000);
        expectBytes("what the reader got", expectedOutput(), scratch.read("FROM.PIPE"));
        EXPECT_TRUE(scratch.newOutputs().empty());
    }
}

// A name that cannot be an output: nothing changes, and no new file is left.
TEST(ReplacedOutput, RefusedOutputsChangeNothing) {
    {
        SCOPED_TRACE("a symbolic link loop");
        ReplacedScratch scratch;
        scratch.symlink("LOOP.B", "LOOP.A");
        scratch.symlink("LOOP.A", "LOOP.B");
        RunResult r = scratch.convert("LOOP.A", {});
        EXPECT_EQ(r.status, 255);
        expectBytes("stderr",
                    banner() + summary(tagKind(), "IN.LST", tagKind(), "LOOP.A") + openFailure("出力", "LOOP.A"), r.err);
        EXPECT_TRUE(scratch.newOutputs().empty());
    }
    for (const bool existing : {true, false}) {
        SCOPED_TRACE(existing ? "the new file's name taken, an old output" : "the new file's name taken, no output");
        ReplacedScratch scratch;
        if (existing) scratch.write("OUT.TXT", kOldOutput);
        RunOptions options;
        options.beforeExec = [](pid_t pid) {
            const std::string taken = ".QEV#" + workFileNameFor(pid).substr(4);
            int fd = ::open(taken.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0 || ::write(fd, "another's\r\n", 11) != 11) _exit(126);
            ::close(fd);
        };
        RunResult r = scratch.convert("OUT.TXT", {}, options);
        EXPECT_EQ(r.status, 255);
        expectBytes("stderr",
                    banner() + summary(tagKind(), "IN.LST", tagKind(), "OUT.TXT") + openFailure("出力", "OUT.TXT"), r.err);
        EXPECT_EQ(scratch.exists("OUT.TXT"), existing);
        ASSERT_EQ(scratch.newOutputs().size(), 1u);
        expectBytes("what had the name", "another's\r\n", scratch.read(scratch.newOutputs()[0]));
        EXPECT_TRUE(scratch.workFiles().empty());
    }
}

// Where modes count (an ordinary user): a read-only output is refused; a
// read-only folder with a writable output is written in place.
TEST(ReplacedOutput, FolderAndFileModes) {
    if (const std::string why = whyNoOrdinaryUser(); !why.empty()) GTEST_SKIP() << why;
    {
        SCOPED_TRACE("a read-only output");
        ReplacedScratch scratch;
        scratch.write("OUT.TXT", kOldOutput, 0444);
        RunOptions options;
        options.asOrdinaryUser = true;
        RunResult r = scratch.convert("OUT.TXT", {}, options);
        EXPECT_EQ(r.status, 255);
        EXPECT_TRUE(scratch.newOutputs().empty());
    }
    {
        SCOPED_TRACE("a read-only folder, a writable output");
        ReplacedScratch scratch;
        scratch.mkdir("ro");
        scratch.write("ro/OUT.TXT", kOldOutput, 0666);
        const ino_t before = inodeOf(scratch.path("ro/OUT.TXT"));
        ASSERT_EQ(::chmod(scratch.path("ro").c_str(), 0555), 0);
        RunOptions options;
        options.asOrdinaryUser = true;
        RunResult r = scratch.convert("ro/OUT.TXT", {"ro/OUT.TXT"}, options);
        ::chmod(scratch.path("ro").c_str(), 0755);
        EXPECT_EQ(r.status, 0);
        expectBytes("output", expectedOutput(), scratch.read("ro/OUT.TXT"));
        EXPECT_EQ(inodeOf(scratch.path("ro/OUT.TXT")), before) << "written in place";
    }
}

// Root can give the output to another user: the new file takes its owner,
// group and mode.
TEST(ReplacedOutput, OwnerGroupAndModeAreCarriedOver) {
    if (!runningAsRoot()) GTEST_SKIP() << "only root can give a file to another user";
    const OrdinaryUser& user = ordinaryUser();
    if (!user.problem.empty()) GTEST_SKIP() << user.problem;
    ReplacedScratch scratch;
    scratch.write("OUT.TXT", kOldOutput, 0604);
    ASSERT_EQ(::chown(scratch.path("OUT.TXT").c_str(), user.uid, user.gid), 0);
    const ino_t before = inodeOf(scratch.path("OUT.TXT"));
    RunResult r = scratch.convert("OUT.TXT", {"OUT.TXT"});
    EXPECT_EQ(r.status, 0);
    struct stat st;
    ASSERT_EQ(::stat(scratch.path("OUT.TXT").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, user.uid);
    EXPECT_EQ(st.st_gid, user.gid);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_NE(st.st_ino, before) << "a new file";
    expectBytes("output", expectedOutput(), scratch.read("OUT.TXT"));
}

// An ordinary user may write another user's output but cannot give a new
// file to that user: the output is written in place, keeping its owner.
TEST(ReplacedOutput, OwnerThatCannotBeCarriedOverIsWrittenInPlace) {
    if (const std::string why = whyNoOrdinaryUser(); !why.empty()) GTEST_SKIP() << why;
    if (!runningAsRoot()) GTEST_SKIP() << "only root can make an output that belongs to another user";
    ReplacedScratch scratch;
    scratch.mkdir("open");
    scratch.write("open/OUT.TXT", kOldOutput, 0666);
    const ino_t before = inodeOf(scratch.path("open/OUT.TXT"));
    RunOptions options;
    options.asOrdinaryUser = true;
    options.keptByRoot = {"open/OUT.TXT"};
    RunResult r = scratch.convert("open/OUT.TXT", {"open/OUT.TXT"}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    expectBytes("output", expectedOutput(), scratch.read("open/OUT.TXT"));
    struct stat st;
    ASSERT_EQ(::stat(scratch.path("open/OUT.TXT").c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, before) << "written in place";
    EXPECT_EQ(st.st_uid, 0u) << "the owner is kept";
    EXPECT_TRUE(scratch.newOutputs().empty());
}

// A program that holds the old output open while a run replaces it reads
// the old list whole.
TEST(ReplacedOutput, ReaderOfTheOldOutputReadsItWhole) {
    ReplacedScratch scratch;
    scratch.write("OUT.TXT", kOldOutput);
    const int held = ::open(scratch.path("OUT.TXT").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    RunResult r = scratch.convert("OUT.TXT", {"OUT.TXT"});
    EXPECT_EQ(r.status, 0);
    char buffer[256];
    const long n = ::read(held, buffer, sizeof buffer);
    ::close(held);
    expectBytes("the held list", kOldOutput, Bytes(buffer, n > 0 ? static_cast<size_t>(n) : 0));
    expectBytes("output", expectedOutput(), scratch.read("OUT.TXT"));
}

// A disk that fills during the run: the write error, the old output intact,
// the new file removed.
TEST(ReplacedOutput, DiskThatFillsLeavesTheOldOutput) {
    ReplacedScratch scratch;
    scratch.mkdir("small");
    if (::mount("qev-small", scratch.path("small").c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no small tmpfs can be mounted here: " << std::strerror(errno);
    std::vector<Bytes> lines;
    for (int i = 0; i < 5000; ++i) lines.push_back("DOC.TXT(2):entry " + std::to_string(i));
    scratch.write("BIG.LST", crlf(lines));
    scratch.write("small/OUT.TXT", kOldOutput);
    RunOptions options;
    options.args = {"TTT", "BIG.LST", "small/OUT.TXT"};
    RunResult r = scratch.run(options);
    EXPECT_EQ(r.status, 9);
    const Bytes left = scratch.read("small/OUT.TXT");
    const std::vector<std::string> inSmall = entriesOf(scratch.path("small"));
    ::umount(scratch.path("small").c_str());
    expectBytes("old output", kOldOutput, left);
    EXPECT_EQ(inSmall, std::vector<std::string>{"OUT.TXT"});
}

}  // namespace
}  // namespace e2e
