// Entries whose location could not be converted because their TAG file could
// not be read: a successful run says how many there were and names the first
// TAG file as the list writes it, on standard error before the final message.
// The exit status stays 0 and the output is as before.
#include "harness.h"

#include <gtest/gtest.h>

namespace e2e {
namespace {

const Bytes kThreeLines = "ab\r\ncd\r\nef\r\n";

struct UnconvertedCase {
    const char* name;
    const char* mode;
    std::vector<std::string> args;  // after the list's name
    std::vector<Bytes> list;
    Bytes outputKind;
    std::string outputName;
    Bytes line;  // the unconverted line expected, "" for none
};

TEST(Unconverted, SuccessfulRunsTellHowManyEntriesKeptTheirLocation) {
    const UnconvertedCase cases[] = {
        {"a missing file, to file pointers", "TTT", {"OUT.TXT", "-P"},
         {"DOC.TXT(2):a", "gone\\old.txt(3):b", "GONE.TXT(1):c", "DOC.TXT<4>:d"}, tagKind(), "OUT.TXT",
         unconvertedLine(2, "gone\\old.txt") + unconvertedFileLines({{1, "gone\\old.txt"}, {1, "GONE.TXT"}})},
        {"a missing file, to line numbers", "TTT", {"OUT.TXT", "-L"}, {"MISSING.TXT<9>:a", "DOC.TXT<4>:b"}, tagKind(),
         "OUT.TXT", unconvertedLines(1, "MISSING.TXT")},
        {"an unset variable", "TTT", {"OUT.TXT", "/p"}, {"%QEV_UNSET_NAME%\\DOC.TXT(2):a"}, tagKind(), "OUT.TXT",
         unconvertedLines(1, "%QEV_UNSET_NAME%\\DOC.TXT")},
        {"a Shift-JIS name", "TTT", {"OUT.TXT", "-P"}, {sjis("資料.TXT") + "(1):a"}, tagKind(), "OUT.TXT",
         unconvertedLines(1, sjis("資料.TXT"))},
        {"TBT converts to file pointers unasked", "TBT", {"OUT.KGL"}, {"DOC.TXT(2):a", "NONE.TXT(2):b"}, batchKind(),
         "OUT.KGL", unconvertedLines(1, "NONE.TXT")},
        {"into a binary index", "TBI", {"OUT.BDX", "-P"}, {"NONE.TXT(2):a", "NONE.TXT(3):b"}, indexKind(), "OUT.BDX",
         unconvertedLines(2, "NONE.TXT")},
        {"quiet runs tell it too", "TTT", {"OUT.TXT", "-P", "-Q"}, {"NONE.TXT(2):a"}, tagKind(), "OUT.TXT",
         unconvertedLines(1, "NONE.TXT")},
        {"every file found", "TTT", {"OUT.TXT", "-P"}, {"DOC.TXT(2):a", "doc.txt(3):b"}, tagKind(), "OUT.TXT", ""},
        {"no conversion asked", "TTT", {"OUT.TXT"}, {"NONE.TXT(2):a", "NONE.TXT<2>:b"}, tagKind(), "OUT.TXT", ""},
        {"names no file", "TTT", {"OUT.TXT", "-P"}, {"LIST_JUMP(2):a"}, tagKind(), "OUT.TXT", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch scratch;
        scratch.write("DOC.TXT", kThreeLines);
        scratch.write("IN.LST", crlf(c.list));
        std::vector<std::string> args = {c.mode, "IN.LST"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = scratch.run(args);
        EXPECT_EQ(r.status, 0);
        expectBytes(std::string(c.name) + ": stderr", successErr(tagKind(), "IN.LST", c.outputKind, c.outputName, c.line),
                    r.err);
    }
}

TEST(Unconverted, TextOutputKeepsTheLocationsThatWereNotConverted) {
    Scratch scratch;
    scratch.write("DOC.TXT", kThreeLines);
    scratch.write("IN.LST", crlf({"GONE.TXT(2):a", "DOC.TXT(3):b", "GONE.TXT<7>:c"}));
    RunResult r = scratch.run({"TTT", "IN.LST", "OUT.TXT", "-P"});
    EXPECT_EQ(r.status, 0);
    expectBytes("output", tagListComment() + crlf({"GONE.TXT (0000002) :a", "DOC.TXT <0000008> :b", "GONE.TXT <0000007> :c"}),
                scratch.read("OUT.TXT"));
    expectBytes("stderr", successErr(tagKind(), "IN.LST", tagKind(), "OUT.TXT", unconvertedLines(1, "GONE.TXT")), r.err);
}

}  // namespace
}  // namespace e2e
