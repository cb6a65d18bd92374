// Quiet runs (-Q, /q): the same output files and the same standard error as
// a normal run; standard output keeps the per-line reports and the done
// lines, and loses the progress lines, the running counts and the measuring
// text of the TAG files.
#include "harness.h"

#include <gtest/gtest.h>

namespace e2e {
namespace {

// Standard output of a normal run without its progress: every piece that
// begins with a progress line (erase, blink on) is left out up to the next
// erase, which drops the running counts and measuring text behind it.
Bytes withoutProgress(const Bytes& out) {
    Bytes kept;
    size_t at = 0;
    while (at < out.size()) {
        size_t next = out.find(kErase, at + 1);
        if (next == Bytes::npos) next = out.size();
        Bytes piece = out.substr(at, next - at);
        if (piece.rfind(kErase + "\x1b[5m", 0) != 0) kept += piece;
        at = next;
    }
    return kept;
}

struct QuietCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> outputs;
};

TEST(Quiet, OnlyTheProgressIsGone) {
    const QuietCase cases[] = {
        {"text TAG list to file pointers", {"TTT", "IN.LST", "OUT.TXT", "-P"}, {"OUT.TXT"}},
        {"binary index with its build passes", {"TBI", "IN.LST", "OUT.BDX", "-P"}, {"OUT.BDX"}},
        {"batch search list", {"TBT", "IN.LST", "OUT.KGL"}, {"OUT.KGL"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch scratch;
        scratch.write("DOC.TXT", "ab\r\ncd\r\nef\r\n");
        scratch.write("IN.LST", crlf({"DOC.TXT(2):alpha", "DOC.TXT(x:broken", "doc.txt(3):beta", "NONE.TXT(1):gamma"}));
        RunResult normal = scratch.run(c.args, c.outputs);
        ASSERT_EQ(normal.status, 0);
        Bytes normalOutput = scratch.read(c.outputs[0]);
        for (const char* option : {"-Q", "/q"}) {
            std::vector<std::string> args = c.args;
            args.push_back(option);
            RunResult quiet = scratch.run(args, c.outputs);
            EXPECT_EQ(quiet.status, 0) << option;
            expectBytes(std::string(option) + ": output", normalOutput, scratch.read(c.outputs[0]));
            expectBytes(std::string(option) + ": stderr", normal.err, quiet.err);
            expectBytes(std::string(option) + ": stdout", withoutProgress(normal.out), quiet.out);
        }
    }
}

TEST(Quiet, StandardOutputHoldsTheReportsAndTheDoneLine) {
    Scratch scratch;
    scratch.write("DOC.TXT", "ab\r\ncd\r\nef\r\n");
    scratch.write("IN.LST", crlf({"DOC.TXT(2):alpha", "DOC.TXT(x:broken", "doc.txt(3):beta"}));
    RunResult r = scratch.run({"TTT", "-Q", "IN.LST", "OUT.TXT", "-P"}, {"OUT.TXT"});
    EXPECT_EQ(r.status, 0);
    expectBytes("stdout", kErase + "   ERORR:00002" + sjis("（行番号不正）") + "DOC.TXT\n" + doneLine(2),
                r.out);
    expectBytes("output", tagListComment() + crlf({"DOC.TXT <0000004> :alpha", "doc.txt <0000008> :beta"}),
                scratch.read("OUT.TXT"));
}

}  // namespace
}  // namespace e2e
