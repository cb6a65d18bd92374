// Writes that fail: every kind of output written to a full device, and a work
// file that cannot grow, end with the write error and never with success.
#include "harness.h"

#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>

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
        RunResult r = scratch.run(options);
        EXPECT_EQ(r.status, 9);
        expectBytes("stderr",
                    banner() + summary(tagKind(), "IN.LST", c.outputKind, full) +
                        exitMessage("書き込みエラーが発生しました."),
                    r.err);
        // The work file is made new, so the one found is this run's; a run
        // without -D has none.
        const bool workDump = c.args[1] == "-D" || c.args[1] == "/D";
        EXPECT_EQ(scratch.exists(r.workFileName), workDump) << "a failed run keeps its work file";
    }
}

// The work file cannot grow: a file size limit set before exec, with SIGXFSZ
// ignored, makes its writes fail while the output (the comment block or the
// placeholder) stays below the limit.
TEST(WriteFailures, WorkFileThatCannotGrowEndsWithStatus9) {
    constexpr rlim_t kLimit = 4096;
    std::vector<Bytes> lines;
    for (int i = 0; i < 200; ++i) lines.push_back("DOC.TXT(2):entry " + std::to_string(i));
    struct Case {
        const char* name;
        std::vector<std::string> args;
        Bytes outputKind;
    };
    const Case cases[] = {
        {"text TAG list", {"TTT", "-D", "IN.LST", "OUT.TXT"}, tagKind()},
        {"text index", {"TTI", "-D", "IN.LST", "OUT.TXT"}, indexKind()},
        {"batch search list", {"TBT", "-D", "IN.LST", "OUT.TXT"}, batchKind()},
        {"binary index", {"TBI", "IN.LST", "OUT.TXT"}, indexKind()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch scratch;
        scratch.write("IN.LST", crlf(lines));
        RunOptions options;
        options.args = c.args;
        options.beforeExec = [](pid_t) {
            struct rlimit limit = {kLimit, kLimit};
            if (::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        };
        RunResult r = scratch.run(options);
        EXPECT_EQ(r.status, 9);
        expectBytes("stderr",
                    banner() + summary(tagKind(), "IN.LST", c.outputKind, "OUT.TXT") +
                        exitMessage("書き込みエラーが発生しました."),
                    r.err);
        ASSERT_TRUE(scratch.exists(r.workFileName)) << "a failed run keeps its work file";
        EXPECT_EQ(scratch.read(r.workFileName).size(), kLimit) << "written up to the limit";
    }
}

}  // namespace
}  // namespace e2e
