// The modes that read an index or write a binary index: index input detection,
// text and binary indexes read into every text output and into batch search
// lists, and binary indexes built from TAG lists and from indexes.
#include "harness.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace e2e {
namespace {

// Builds what stdout shows for a refused input line: the line number in at least five digits (15
// gives 00015), the reason, and at most 45 bytes of the text. The progress line follows because
// the report replaced it and the run goes on.
Bytes errorReportOf(const char* messageUtf8, uint32_t line, const Bytes& shown) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%05u", line);
    return kErase + "   ERORR:" + digits + sjis("（") + sjis(messageUtf8) + sjis("）") +
           shown.substr(0, 45) + "\n" + progressLine();
}

// The escape sequences switch blinking on and off again around the name of the pass, so they are
// part of the bytes compared.
Bytes progressOf(const char* passUtf8) {
    return kErase + "\x1b[5m   " + sjis(passUtf8) + sjis("中...") + "\x1b[m  ";
}

// Builds the closing line of a pass. The verb comes without its ending, which is added here, so
// callers pass just the stem.
Bytes doneOf(uint32_t count, const char* kindUtf8, const char* verbUtf8) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%05u", count);
    return kErase + "   " + digits + sjis(" 個の") + sjis(kindUtf8) + sjis("を") + sjis(verbUtf8) +
           sjis("ました.") + "\n";
}

// The binary index of two entries: ABC in DOC\A.TXT at line 12, AB in DOC\B.TXT.
Bytes twoEntryBinaryIndex() {
    // The file starts with 1026 little-endian words, 4104 bytes. A used slot holds the offset of
    // its first line, and an unused one holds 0.
    Bytes table;
    for (int slot = 0; slot < 1026; ++slot) {
        // A key's slot is its hash plus 1: AB hashes to 66 and ABC to 261, hence 67 and 262. Slot
        // 1025 holds the end of the file.
        uint32_t value = slot == 67 ? 4105 : slot == 262 ? 4120 : slot == 1025 ? 4146 : 0;
        table += le32(value);
    }
    // A NUL stands before the first line and after each line. The first line thus starts at 4105;
    // its 14 bytes and a NUL put the second at 4120, and 25 bytes and a NUL more end the file at
    // 4146. Changing a name or key here moves these offsets.
    return table + Bytes(1, '\0') + "AB=DOC\\B.TXT\r\n" + Bytes(1, '\0') +
           "ABC=DOC\\A.TXT (0000012)\r\n" + Bytes(1, '\0');
}

// A NUL makes the input a candidate for a binary index, but its first word is the text "KEY " and
// not 0, so it is refused. The refusal comes before an output is made, which the directory listing
// confirms.
TEST(IndexModes, IndexInputWithNulThatIsNoBinaryIndexEndsWithStatus10) {
    Scratch scratch;
    scratch.write("IN.IDX", crlf({"KEY = DOC.TXT (1)"}) + Bytes("X\0", 2));
    RunResult r = scratch.run({"ITT", "IN.IDX"});
    EXPECT_EQ(r.status, 10);
    expectBytes("stderr", banner() + exitMessage("バイナリインデックスファイルを指定して下さい."), r.err);
    EXPECT_EQ(scratch.list(), std::vector<std::string>{"IN.IDX"});
}

// Twenty input lines cover the ways to write an entry: the first 12 are converted, the comment
// line and the empty line are passed over silently, and the last 6 are reported.
TEST(IndexModes, TextIndexIntoTextTagList) {
    Scratch scratch;
    // Some forms to note: a bare 12 counts as a line number, "xyz" glued to a location is dropped
    // up to the next blank, the colon of "A:" does not start a comment, and a key with "$" takes
    // the whole right side as its name.
    scratch.write("IN.IDX", crlf({
                                "KEY = FILE.TXT (12)",
                                "KEY=FILE.TXT (0000012)",
                                "KEY = FILE.TXT <123> comment",
                                "KEY = FILE.TXT (12):comment",
                                "KEY = FILE.TXT (12) : comment",
                                "KEY = FILE.TXT (12)xyz comment",
                                "KEY = FILE.TXT 12 comment",
                                "KEY = FILE.TXT",
                                "KEY = FILE.TXT:comment",
                                "KEY = A:FILE.TXT(1)",
                                "$TITLE = some text (x)",
                                "= FILE.TXT (1)",
                                "; KEY = FILE.TXT (1)",
                                "",
                                "KEY",
                                "KEY comment",
                                "KEY =",
                                "KEY == FILE.TXT (1)",
                                "KEY = FILE.TXT ( 1 )",
                                "  KEY = FILE.TXT (12",
                            }));
    RunResult r = scratch.run({"ITT", "IN.IDX", "OUT.TXT"});
    // Refused lines are reported on stdout and do not change the exit status.
    EXPECT_EQ(r.status, 0);
    expectBytes("stderr", successErr(indexKind(), "IN.IDX", tagKind(), "OUT.TXT"), r.err);
    expectBytes("output",
                tagListComment() + crlf({
                                       "FILE.TXT (0000012) :KEY ",
                                       "FILE.TXT (0000012) :KEY ",
                                       "FILE.TXT <0000123> :KEY  comment",
                                       "FILE.TXT (0000012) :KEY comment",
                                       "FILE.TXT (0000012) :KEY  : comment",
                                       "FILE.TXT (0000012) :KEY  comment",
                                       "FILE.TXT (0000012) :KEY  comment",
                                       "FILE.TXT :KEY",
                                       "FILE.TXT :KEY comment",
                                       "A:FILE.TXT (0000001) :KEY ",
                                       "some text (x) :$TITLE",
                                       "FILE.TXT (0000001) : ",
                                   }),
                scratch.read("OUT.TXT"));
    Bytes out = progressLine();
    for (uint32_t i = 1; i <= 12; ++i)
        out += runningCount(i, i == 10 ? "A:FILE.TXT" : i == 11 ? "some text (x)" : "FILE.TXT");
    out += errorReportOf("コマンド不正", 15, "KEY") + errorReportOf("コマンド不正", 16, "KEY") +
           errorReportOf("コマンド不正", 17, "KEY") + errorReportOf("行番号不正", 18, "KEY") +
           errorReportOf("行番号不正", 19, "KEY") + errorReportOf("行番号不正", 20, "  KEY");
    out += doneLine(12);
    expectBytes("stdout", out, r.out);
}

TEST(IndexModes, TextIndexIntoTextIndexWithConversion) {
    Scratch scratch;
    scratch.write("DOC.TXT", "ab\r\ncd\r\nef\r\n");
    scratch.write("IN.IDX", crlf({"apple = DOC.TXT (3) red fruit", "$NAME = DOC.TXT (2)",
                                  "pear = DOC.TXT <5>"}));
    RunResult r = scratch.run({"ITI", "IN.IDX", "OUT.TXT", "-P"});
    EXPECT_EQ(r.status, 0);
    // Keys are filled with blanks to 20 columns: APPLE and $NAME need 15, PEAR needs one more.
    const Bytes pad = repeat(' ', 15);
    expectBytes("output",
                indexComment() + crlf({"APPLE" + pad + " = DOC.TXT <0000008> :  red fruit",
                                       "$NAME" + pad + " = DOC.TXT (2)",
                                       "PEAR" + pad + " " + " = DOC.TXT <0000005> : "}),
                scratch.read("OUT.TXT"));
    // The line table appears once, for the first entry, since no later entry needs DOC.TXT
    // measured. The "$" entry is counted with its whole text as the name.
    expectBytes("stdout",
                progressLine() + lineTableCounts(3) + progressLine() + runningCount(1, "DOC.TXT") +
                    runningCount(2, "DOC.TXT (2)") + runningCount(3, "DOC.TXT") + doneLine(3),
                r.out);
}

TEST(IndexModes, TextIndexIntoBatchSearchList) {
    Scratch scratch;
    scratch.write("DOC.TXT", "ab\r\ncd\r\nef\r\n");
    scratch.write("IN.IDX", crlf({"KEY = DOC.TXT (3) x", "K2 = doc.txt"}));
    RunResult r = scratch.run({"IBT", "IN.IDX"});
    EXPECT_EQ(r.status, 0);
    // No output was named, so the name comes from the input with the extension KGL.
    Bytes output = scratch.read("IN.KGL");
    ASSERT_EQ(output.size(), 2000u + 2 * 89u);
    EXPECT_EQ(readLe16(output, 0), 1u);
    EXPECT_EQ(readLe16(output, 2), 2u);
    // The text field is 83 bytes filled with NUL; with 2 bytes of file number and 4 of location a
    // record takes 89.
    auto text = [](const Bytes& t) { Bytes f = t; f.resize(83, '\0'); return f; };
    expectBytes("record 1", le16(1) + text("KEY  x\r\n") + le32(8), output.substr(2000, 89));
    expectBytes("record 2", le16(1) + text("K2") + le32(0), output.substr(2089, 89));
}

// The key is the first word of the comment in upper case. The third entry has an empty comment and
// gives no key, so three entries are read but two are sorted and written.
TEST(IndexModes, TagListIntoBinaryIndex) {
    Scratch scratch;
    scratch.write("IN.LST", crlf({"DOC\\A.TXT(12):abc", "DOC\\B.TXT:ab more words", "DOC\\C.TXT(1):"}));
    RunResult r = scratch.run({"TBI", "IN.LST"});
    EXPECT_EQ(r.status, 0);
    expectBytes("stderr", successErr(tagKind(), "IN.LST", indexKind(), "IN.BDX"), r.err);
    expectBytes("output", twoEntryBinaryIndex(), scratch.read("IN.BDX"));
    // The number before a key changes its meaning between passes: while hashing it is the position
    // in the list, counted from 0, and while writing it is the hash, 66 and 261. Writing goes in
    // hash order, so AB comes before ABC there.
    Bytes out = progressLine() + runningCount(1, "DOC\\A.TXT") + runningCount(2, "DOC\\B.TXT") +
                runningCount(3, "DOC\\C.TXT") + doneLine(3) + progressOf("Hash 計算") +
                runningCount(0, "ABC") + runningCount(1, "AB") + progressOf("ｿｰﾄ") +
                doneOf(2, "TAGﾘｽﾄ", "ｿｰﾄし") + progressOf("書き込み") + runningCount(66, "AB") +
                runningCount(261, "ABC") + doneOf(2, "ｲﾝﾃﾞｯｸｽ", "書き込み");
    expectBytes("stdout", out, r.out);
    EXPECT_TRUE(scratch.workFiles().empty());
}

TEST(IndexModes, WorkRecordsLongerThan2000BytesAreReadWhole) {
    Scratch scratch;
    // A line of 1999 bytes: its work record is longer than 2000 bytes.
    Bytes longLine = "F.TXT(1):key " + repeat('x', 1999 - 13 - 2);
    // The text before the filler is 13 bytes and the line end is 2; this check catches a change to
    // one without the other.
    ASSERT_EQ(longLine.size() + 2, 1999u);
    scratch.write("IN.LST", longLine + "\r\n" + crlf({"G.TXT:ab"}));
    // -D keeps the work file after a successful run, so its size can be checked below.
    RunResult r = scratch.run({"TBI", "IN.LST", "OUT.BDX", "-D"});
    EXPECT_EQ(r.status, 0);
    ASSERT_TRUE(scratch.exists(r.workFileName));
    EXPECT_GT(scratch.read(r.workFileName).size(), 2000u);
    // The hash of a key, computed the way the binary index computes it.
    auto hash = [](const Bytes& key) {
        // The value wraps at 16 bits after each byte, and the low 10 bits select one of 1024
        // hashes. ABC goes 0, 66, 4357, and 4357 & 1023 is 261.
        uint16_t v = 1;
        for (unsigned char c : key) v = static_cast<uint16_t>((v * c) ^ c);
        return v & 1023;
    };
    Bytes first = "AB=G.TXT\r\n", second = "KEY=F.TXT (0000001)\r\n";
    // The expected file below puts AB first, which holds just while its hash, 66, is below that of
    // KEY, 932.
    ASSERT_LT(hash("AB"), hash("KEY"));
    Bytes table;
    // The same layout as in twoEntryBinaryIndex: 10 bytes and a NUL put the second line at 4116,
    // and 21 bytes and a NUL more put the end at 4138.
    uint32_t secondAt = 4105 + static_cast<uint32_t>(first.size()) + 1;
    uint32_t end = secondAt + static_cast<uint32_t>(second.size()) + 1;
    for (int slot = 0; slot < 1026; ++slot) {
        uint32_t value = slot == hash("AB") + 1 ? 4105 : slot == hash("KEY") + 1 ? secondAt
                         : slot == 1025 ? end : 0;
        table += le32(value);
    }
    expectBytes("output", table + Bytes(1, '\0') + first + Bytes(1, '\0') + second + Bytes(1, '\0'),
                scratch.read("OUT.BDX"));
}

// An empty comment and one of blanks both give no key. This is found out after the output was
// opened, so the run has to remove the file it made.
TEST(IndexModes, BinaryIndexWithoutKeysEndsWithStatus5) {
    Scratch scratch;
    scratch.write("IN.LST", crlf({"DOC.TXT(1):", "DOC.TXT(2):  "}));
    RunResult r = scratch.run({"TBI", "IN.LST", "OUT.BDX"});
    EXPECT_EQ(r.status, 5);
    expectBytes("stderr",
                banner() + summary(tagKind(), "IN.LST", indexKind(), "OUT.BDX") +
                    exitMessage("有効データが見つかりません."),
                r.err);
    EXPECT_FALSE(scratch.exists("OUT.BDX")) << "the failed run made an output";
    EXPECT_TRUE(scratch.newOutputs().empty());
    // Unlike a successful run without -D, a failed one leaves its work file behind.
    EXPECT_TRUE(scratch.exists(r.workFileName));
}

TEST(IndexModes, BinaryIndexIsReadLineByLine) {
    Scratch scratch;
    scratch.write("IN.BDX", twoEntryBinaryIndex());
    RunResult r = scratch.run({"ITT", "IN.BDX", "OUT.TXT"});
    EXPECT_EQ(r.status, 0);
    expectBytes("stderr", successErr(indexKind(), "IN.BDX", tagKind(), "OUT.TXT"), r.err);
    // The lines come back in the order they are stored, AB first. A key whose entry has a location
    // gets a blank behind it, and one without does not.
    expectBytes("output", tagListComment() + crlf({"DOC\\B.TXT :AB", "DOC\\A.TXT (0000012) :ABC "}),
                scratch.read("OUT.TXT"));

    // Rebuilding from the binary index has to give the same bytes, so reading loses neither a key
    // nor a location.
    r = scratch.run({"IBI", "IN.BDX", "COPY.BDX"});
    EXPECT_EQ(r.status, 0);
    expectBytes("rebuilt binary index", twoEntryBinaryIndex(), scratch.read("COPY.BDX"));

    // A file of 4104 zero bytes is an offset table with no entry in use. As input for a text list
    // it succeeds and leaves just the opening comment.
    Scratch empty;
    empty.write("EMPTY.BDX", Bytes(4104, '\0'));
    r = empty.run({"ITT", "EMPTY.BDX", "OUT.TXT"});
    EXPECT_EQ(r.status, 0);
    expectBytes("output of an empty binary index", tagListComment(), empty.read("OUT.TXT"));
}

}  // namespace
}  // namespace e2e
