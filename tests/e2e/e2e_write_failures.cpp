// Writes that fail: every kind of output written to a full device, and a work
// file that lies on one, end with the write error and never with success.
#include "harness.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace e2e {
namespace {

const Bytes kList = crlf({"DOC.TXT(2):hello", "LIST_JUMP<5>:jump"});

TEST(WriteFailures, EveryOutputKindOnAFullDeviceEndsWithStatus9) {
    struct Case {
        const char* name;
        std::vector<std::string> args;  // FULL stands for the full device
        Bytes outputKind;
        bool throughLink;
    };
    const Case cases[] = {
        {"text TAG list", {"TTT", "IN.LST", "FULL"}, tagKind(), false},
        {"text TAG list through a link", {"TTT", "IN.LST", "FULL"}, tagKind(), true},
        {"text TAG list with conversion", {"TTT", "IN.LST", "FULL", "-P"}, tagKind(), false},
        {"text index", {"TTI", "IN.LST", "FULL"}, indexKind(), false},
        {"batch search list", {"TBT", "IN.LST", "FULL"}, batchKind(), false},
        {"batch search list through a link", {"TBT", "IN.LST", "FULL"}, batchKind(), true},
        {"text TAG list, work dump", {"TTT", "-D", "IN.LST", "FULL"}, tagKind(), false},
        {"text index, work dump", {"TTI", "/D", "IN.LST", "FULL"}, indexKind(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch scratch;
        scratch.write("IN.LST", kList);
        scratch.write("DOC.TXT", "ab\r\ncd\r\n");
        std::string full = "FULL";
        if (c.throughLink)
            scratch.symlink("/dev/full", full);
        else
            full = scratch.fromRoot("/dev/full");
        RunOptions options;
        options.args = c.args;
        for (auto& arg : options.args)
            if (arg == "FULL") arg = full;
        // A stale file at the work file's name shows that the work file was made.
        options.beforeExec = [](pid_t pid) {
            if (FILE* f = std::fopen(workFileNameFor(pid).c_str(), "wb")) {
                std::fputs("stale", f);
                std::fclose(f);
            }
        };
        RunResult r = scratch.run(options);
        EXPECT_EQ(r.status, 9);
        expectBytes("stderr",
                    banner() + summary(tagKind(), "IN.LST", c.outputKind, full) +
                        exitMessage("書き込みエラーが発生しました."),
                    r.err);
        EXPECT_TRUE(scratch.exists(r.workFileName)) << "a failed run keeps its work file";
        if (scratch.exists(r.workFileName)) {
            Bytes work = scratch.read(r.workFileName);
            EXPECT_NE(work, "stale") << "the work file was created anew";
        }
    }
}

// The work file is a full device: mknod at the work file's name before exec.
TEST(WriteFailures, WorkFileOnAFullDeviceEndsWithStatus9) {
    if (!runningAsRoot()) GTEST_SKIP() << "making a device node needs root";
    Scratch probe;
    struct statvfs fs;
    if (::statvfs(probe.dir().c_str(), &fs) == 0 && (fs.f_flag & ST_NODEV))
        GTEST_SKIP() << "device nodes do not work on the scratch file system";
    struct stat full;
    ASSERT_EQ(::stat("/dev/full", &full), 0);
    const dev_t device = full.st_rdev;

    struct Case {
        const char* name;
        std::vector<std::string> args;
        Bytes outputKind;
    };
    const Case cases[] = {
        {"text TAG list", {"TTT", "-D", "IN.LST", "OUT.TXT"}, tagKind()},
        {"text index", {"TTI", "-D", "IN.LST", "OUT.TXT"}, indexKind()},
        {"batch search list", {"TBT", "-D", "IN.LST", "OUT.TXT"}, batchKind()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch scratch;
        scratch.write("IN.LST", kList);
        RunOptions options;
        options.args = c.args;
        options.beforeExec = [device](pid_t pid) {
            if (::mknod(workFileNameFor(pid).c_str(), S_IFCHR | 0666, device) != 0) _exit(126);
        };
        RunResult r = scratch.run(options);
        EXPECT_EQ(r.status, 9);
        expectBytes("stderr",
                    banner() + summary(tagKind(), "IN.LST", c.outputKind, "OUT.TXT") +
                        exitMessage("書き込みエラーが発生しました."),
                    r.err);
    }
}

}  // namespace
}  // namespace e2e
