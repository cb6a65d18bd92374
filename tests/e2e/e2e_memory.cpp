// A run short of memory: under an address-space limit the run either
// succeeds or ends with status 2 and the exact Shift-JIS message, wherever
// the allocation that failed happened; it never aborts.
#include "harness.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "sanitized.h"

namespace e2e {
namespace {

#ifndef QEV_E2E_SANITIZED
void limitAddressSpace(rlim_t bytes) {
    struct rlimit limit = {bytes, bytes};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
}

bool startsUnder(rlim_t limit) {
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, 1);
        ::dup2(devNull, 2);
        limitAddressSpace(limit);
        ::execl(QEV_BINARY_PATH, QEV_BINARY_PATH, "--version", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The smallest address-space limit, to a page, under which the program
// starts at all (below it the loader cannot map it): found in coarse steps,
// then page by page.
rlim_t lowestLimitToStart(rlim_t coarse, rlim_t page) {
    rlim_t limit = coarse;
    while (limit < 1024 * coarse && !startsUnder(limit)) limit += coarse;
    if (limit >= 1024 * coarse) return 0;
    rlim_t fine = limit > coarse ? limit - coarse : page;
    while (fine < limit && !startsUnder(fine)) fine += page;
    return fine;
}

#endif

TEST(Memory, ShortageEndsWithStatus2AndTheShiftJisMessage) {
#ifdef QEV_E2E_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve more address space than any limit leaves";
#else
    // Page by page from the lowest limit up (the first allocations of a run
    // fail only in a narrow band above what the loader needs), then in larger
    // steps until the run succeeds.
    constexpr rlim_t kPage = 4096;
    constexpr rlim_t kCoarse = 64 * 1024;
    const rlim_t lowest = lowestLimitToStart(kCoarse, kPage);
    ASSERT_GT(lowest, 0u) << "qev --version never started";

    // A TAG file of many lines makes the line table grow while entries are
    // being written, so some limits fail in the middle of the run.
    Scratch scratch;
    scratch.write("DOC.TXT", repeat('\n', 200000));
    scratch.write("IN.LST", crlf({"DOC.TXT(3):a", "DOC.TXT(199999):b"}));
    const Bytes message = exitMessage("メモリが足りません.");
    // With and without the conversion of locations.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"TBI", "IN.LST", "OUT.BDX", "-P"},
                                                 std::vector<std::string>{"TBI", "IN.LST", "OUT.BDX"}}) {
        SCOPED_TRACE(args.size() == 4 ? "with -P" : "without -P");
        int shortages = 0;
        bool succeeded = false;
        for (rlim_t limit = lowest; !succeeded && limit < lowest + 256 * kCoarse;
             limit += limit < lowest + 256 * kPage ? kPage : kCoarse) {
            SCOPED_TRACE("limit " + std::to_string(limit) + " bytes");
            RunOptions options;
            options.args = args;
            options.outputs = {"OUT.BDX"};
            options.beforeExec = [limit](pid_t) { limitAddressSpace(limit); };
            RunResult r = scratch.run(options);
            for (const auto& name : scratch.workFiles()) ::unlink(scratch.path(name).c_str());
            if (r.status == 0) {
                succeeded = true;
                continue;
            }
            ASSERT_EQ(r.status, 2) << r.err;
            ++shortages;
            EXPECT_EQ(r.err.rfind(banner(), 0), 0u) << "the banner in Shift-JIS";
            ASSERT_GE(r.err.size(), message.size());
            expectBytes("the end of standard error", message, r.err.substr(r.err.size() - message.size()));
        }
        EXPECT_TRUE(succeeded) << "no limit was enough";
        EXPECT_GT(shortages, 0) << "no limit was too small";
    }
#endif
}

}  // namespace
}  // namespace e2e
