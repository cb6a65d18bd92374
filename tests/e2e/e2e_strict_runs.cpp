// What a run could not do, told at its end: -S (strict) fails a run that
// refused a line or left an entry unconverted; a text list whose lines were
// all refused and read as the other kind of list gets a line that says so;
// each TAG file that left entries unconverted is named with its count.
#include "harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace e2e {
namespace {

const Bytes kOld = crlf({"an earlier run's list"});

Bytes strictFailure() { return exitMessage("変換できなかった行があります."); }

Bytes looksLike(const std::string& input, const char* kindAndMode) {
    return kErase + sjis("   入力ﾌｧｲﾙ：") + input + sjis(kindAndMode) + "\n";
}

TEST(StrictRuns, RefusedLinesAndUnconvertedEntriesFailAStrictRun) {
    struct Case {
        const char* name;
        std::vector<std::string> args;  // after the mode, IN.LST and OUT.TXT
        std::vector<Bytes> list;
        int status;
        Bytes beforeTail;  // the lines before the final message
    };
    const Case cases[] = {
        {"a clean run", {"-S", "-P"}, {"DOC.TXT(2):a"}, 0, ""},
        {"a refused line", {"-S"}, {"DOC.TXT(2):a", "DOC.TXT(x):b"}, 18, ""},
        {"a broken UTF-8 line", {"-U", "/s"}, {"DOC.TXT(2):a", "DOC.TXT(2):\xff"}, 18, ""},
        {"an unconverted entry", {"-S", "-P"}, {"DOC.TXT(2):a", "NONE.TXT(2):b"}, 18,
         unconvertedLines(1, "NONE.TXT")},
        {"without -S nothing changes", {"-P"}, {"DOC.TXT(x):b", "NONE.TXT(2):b"}, 0, unconvertedLines(1, "NONE.TXT")},
        {"an entry without a comment is no fault", {"-S"}, {"DOC.TXT(2)", "; a comment", ""}, 0, ""},
    };
    for (const auto& c : cases) {
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (existing ? ", an old output" : ""));
            Scratch scratch;
            scratch.write("IN.LST", crlf(c.list));
            scratch.write("DOC.TXT", "ab\r\ncd\r\n");
            if (existing) scratch.write("OUT.TXT", kOld);
            RunOptions options;
            options.args = {"TTT", "IN.LST", "OUT.TXT"};
            options.args.insert(options.args.end(), c.args.begin(), c.args.end());
            // A strict run that fails keeps the old output: the harness checks it.
            if (c.status == 0) options.outputs = {"OUT.TXT"};
            RunResult r = scratch.run(options);
            EXPECT_EQ(r.status, c.status);
            const Bytes head = banner() + summary(tagKind(), "IN.LST", tagKind(), "OUT.TXT");
            expectBytes("stderr", head + c.beforeTail + (c.status == 0 ? successTail() : strictFailure()), r.err);
            if (c.status != 0 && !existing) {
                EXPECT_FALSE(scratch.exists("OUT.TXT"));
            }
            EXPECT_TRUE(scratch.newOutputs().empty());
            EXPECT_TRUE(scratch.workFiles().empty());
        }
    }
}

// An output written in place (a hard link here) has been written when a
// strict run fails.
TEST(StrictRuns, OutputWrittenInPlaceIsWritten) {
    Scratch scratch;
    scratch.write("IN.LST", crlf({"DOC.TXT(x):a", "DOC.TXT(2):b"}));
    scratch.write("OUT.TXT", kOld);
    scratch.hardlink("OUT.TXT", "LINK.TXT");
    RunResult r = scratch.run({"TTT", "IN.LST", "OUT.TXT", "-S"}, {"OUT.TXT", "LINK.TXT"});
    EXPECT_EQ(r.status, 18);
    expectBytes("output", tagListComment() + crlf({"DOC.TXT (0000002) :b"}), scratch.read("LINK.TXT"));
    EXPECT_TRUE(scratch.newOutputs().empty());
}

TEST(StrictRuns, ListOfTheOtherKindIsTold) {
    struct Case {
        const char* name;
        const char* mode;
        std::string output;
        Bytes outputKind;
        std::vector<Bytes> list;
        int status;
        Bytes hint;  // "" for none
    };
    const Case cases[] = {
        {"a TAG list read as an index", "ITT", "OUT.TXT", tagKind(), {"; a TAG list", "DOC.TXT(2):a", "DOC.TXT(3):b"}, 0,
         looksLike("IN.LST", " はTAGﾘｽﾄのようです. (Tで始まるﾓｰﾄﾞで読みます)")},
        {"an index read as a TAG list", "TTI", "OUT.TXT", indexKind(), {"KEY = DOC.TXT (2)"}, 0,
         looksLike("IN.LST", " はｲﾝﾃﾞｯｸｽﾌｧｲﾙのようです. (Iで始まるﾓｰﾄﾞで読みます)")},
        {"into a binary index: status 5", "IBI", "OUT.BDX", indexKind(), {"DOC.TXT(2):a"}, 5,
         looksLike("IN.LST", " はTAGﾘｽﾄのようです. (Tで始まるﾓｰﾄﾞで読みます)")},
        {"one entry read: no hint", "ITT", "OUT.TXT", tagKind(), {"DOC.TXT(2):a", "K = DOC.TXT (2)"}, 0, ""},
        {"a refused line of neither kind: no hint", "ITT", "OUT.TXT", tagKind(), {"DOC.TXT(x)"}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch scratch;
        scratch.write("IN.LST", crlf(c.list));
        RunResult r = scratch.run({c.mode, "IN.LST", c.output}, {c.output});
        EXPECT_EQ(r.status, c.status);
        const Bytes inputKind = c.mode[0] == 'I' ? indexKind() : tagKind();
        const Bytes tail = c.status == 0 ? successTail() : exitMessage("有効データが見つかりません.");
        expectBytes("stderr", banner() + summary(inputKind, "IN.LST", c.outputKind, c.output) + c.hint + tail, r.err);
    }
}

TEST(StrictRuns, EachTagFileThatLeftEntriesUnconvertedIsNamed) {
    Scratch scratch;
    std::vector<Bytes> lines = {"DOCS\\OLD.TXT(2):a", "docs\\old.txt(3):b", "DOC.TXT(2):found"};
    std::vector<std::pair<uint32_t, Bytes>> files = {{2, "DOCS\\OLD.TXT"}};
    for (int i = 1; i <= 12; ++i) {
        const Bytes name = "GONE" + std::to_string(i) + ".TXT";
        lines.push_back(name + "(1):x");
        files.push_back({1, name});
    }
    scratch.write("IN.LST", crlf(lines));
    scratch.write("DOC.TXT", "ab\r\ncd\r\n");
    RunResult r = scratch.run({"TTT", "IN.LST", "OUT.TXT", "-P"}, {"OUT.TXT"});
    EXPECT_EQ(r.status, 0);
    const Bytes told = unconvertedLine(14, "DOCS\\OLD.TXT") + unconvertedFileLines(files);
    expectBytes("stderr", successErr(tagKind(), "IN.LST", tagKind(), "OUT.TXT", told), r.err);
    EXPECT_NE(told.find(sjis("ほか 3 ﾌｧｲﾙ")), std::string::npos);
}

}  // namespace
}  // namespace e2e
