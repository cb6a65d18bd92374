// Text TAG lists converted into text TAG lists, text indexes, batch search
// lists and work records: the exact lines and records written, the running
// counts and the per-line reports of lines that break the syntax.
#include "harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

namespace e2e {
namespace {

// One input line (CR LF is added) and what it gives: an output line and the
// name shown in the running count, a report showing `shown`, or nothing.
struct LineCase {
    Bytes input;
    std::optional<Bytes> output;
    // The count name is kept apart from the output because the two can differ: the line
    // "\b\bBS.TXT:b" keeps its backspaces in the output, but the running count shows BS.TXT.
    Bytes countName;
    std::optional<Bytes> shown;
};

// The default count name suits the many cases that use FILE.TXT; a line with another name has to
// pass its own, or the comparison of standard output fails.
LineCase entry(Bytes input, Bytes output, Bytes countName = "FILE.TXT") {
    return {std::move(input), std::move(output), std::move(countName), std::nullopt};
}
// The report shows the start of the line as it stands. Leading blanks stay in it, though an
// accepted line loses them, and a long name is cut to 45 bytes.
LineCase refused(Bytes input, Bytes shown = "FILE.TXT") {
    return {std::move(input), std::nullopt, "", std::move(shown)};
}
LineCase skipped(Bytes input) { return {std::move(input), std::nullopt, "", std::nullopt}; }

// Runs TTT over the lines and checks output and standard output.
void expectTextTagList(const std::vector<LineCase>& cases) {
    Scratch scratch;
    Bytes input, output = tagListComment(), out = progressLine();
    uint32_t count = 0, line = 0;
    for (const auto& c : cases) {
        input += c.input + "\r\n";
        ++line;
        if (c.output) {
            output += *c.output + "\r\n";
            // The count is raised before it is shown, so the first entry reads 1. All expected
            // text is built in input order, because counts and reports share one stream.
            out += runningCount(++count, c.countName);
        } else if (c.shown) {
            out += errorReport(line, *c.shown);
        }
    }
    // The total covers written entries alone; refused and skipped lines do not add to it.
    out += doneLine(count);
    scratch.write("IN.LST", input);
    RunResult r = scratch.run({"TTT", "IN.LST", "OUT.TXT"});
    // Refused lines do not make the run fail: they show up on standard output, while the status
    // stays 0 and standard error is that of a plain success.
    EXPECT_EQ(r.status, 0);
    expectBytes("stderr", successErr(tagKind(), "IN.LST", tagKind(), "OUT.TXT"), r.err);
    expectBytes("output", output, scratch.read("OUT.TXT"));
    expectBytes("stdout", out, r.out);
}

TEST(TagConversions, EveryFormOfATagLineIsWrittenInTheCanonicalForm) {
    // Locations are padded to seven digits, and longer numbers keep all their digits. A blank
    // before the colon gives location 0, while "FILE.TXT:comment" stays without a location. In
    // "A:B:Z" the first colon belongs to the drive, so the comment starts after the second.
    // 4294967295 is the largest number 32 bits hold and passes; 4294967296 is refused. The last
    // entry shows that reading goes on after a run of refused lines.
    expectTextTagList({
        entry("FILE.TXT(12):comment", "FILE.TXT (0000012) :comment"),
        entry("FILE.TXT (12) : comment", "FILE.TXT (0000012) : comment"),
        entry("FILE.TXT(12)comment", "FILE.TXT (0000012) :comment"),
        entry("FILE.TXT(12)::comment", "FILE.TXT (0000012) ::comment"),
        entry("FILE.TXT<1234>comment", "FILE.TXT <0001234> :comment"),
        entry("FILE.TXT 12 comment", "FILE.TXT (0000012) :comment"),
        entry("FILE.TXT 12:comment", "FILE.TXT (0000012) :comment"),
        entry("FILE.TXT 12", "FILE.TXT (0000012)"),
        entry("FILE.TXT:comment", "FILE.TXT :comment"),
        entry("FILE.TXT::comment", "FILE.TXT :comment"),
        entry("FILE.TXT :comment", "FILE.TXT (0000000) :comment"),
        entry("FILE.TXT", "FILE.TXT"),
        entry("A:FILE.TXT(3)", "A:FILE.TXT (0000003)", "A:FILE.TXT"),
        entry("A:B:Z", "A:B :Z", "A:B"),
        entry("FILE.TXT()", "FILE.TXT (0000000)"),
        entry("FILE.TXT(12)(13)", "FILE.TXT (0000012) :(13)"),
        entry("FILE.TXT 1 2", "FILE.TXT (0000001) :2"),
        entry("FILE.TXT(0012)", "FILE.TXT (0000012)"),
        entry("FILE.TXT\t<12345678>\t:\tx", "FILE.TXT <12345678> :\tx"),
        entry("FILE.TXT(4294967295):max", "FILE.TXT (4294967295) :max"),
        entry(" \tINDENT.TXT(5):x", "INDENT.TXT (0000005) :x", "INDENT.TXT"),
        entry("FILE.TXT(7):a\rb", "FILE.TXT (0000007) :a"),
        entry(sjis("漢字.TXT(1):ヂabc 表"), sjis("漢字.TXT (0000001) :ヂabc 表"), sjis("漢字.TXT")),
        entry("\b\bBS.TXT:b", "\b\bBS.TXT :b", "BS.TXT"),
        entry("LIST_JUMP(3):jump", "LIST_JUMP (0000003) :jump", "LIST_JUMP"),
        skipped(""),
        skipped("  \t "),
        skipped("; comment"),
        skipped(" \t;FILE.TXT(1):x"),
        refused("FILE.TXT comment text"),
        refused("FILE.TXT( 12 )"),
        refused("FILE.TXT(12"),
        refused("FILE.TXT<12:x"),
        refused("  FILE.TXT(+12)", "  FILE.TXT"),
        refused("FILE.TXT(-1)"),
        refused("FILE.TXT 12a"),
        refused("FILE.TXT(4294967296)"),
        refused("FILE.TXT<99999999999>"),
        refused(repeat('L', 60) + "(x)", repeat('L', 45)),
        entry("AFTER.TXT(1):still written", "AFTER.TXT (0000001) :still written", "AFTER.TXT"),
    });
}

// These cases give the whole input as one piece of text, since expectTextTagList() ends each line
// with CR LF and so cannot express other line ends or a missing one.
struct WholeInputCase {
    const char* name;
    Bytes input;
    Bytes output;  // after the comment block
    Bytes out;     // between the progress line and the done line
    // Must equal the number in the last runningCount() of `out`, because the done line repeats it.
    uint32_t count;
};

TEST(TagConversions, LineEndsLastLinesAndOverlongLines) {
    // The overlong line has 2501 bytes: the semicolon and 2500 x. The first 1999 bytes are read as
    // a comment and dropped, and the remaining 502 x are taken as a line of their own, a name
    // without location, which the count shows cut to 50 bytes. Blanks without a line end count as
    // an entry with an empty name, unlike a blank line that ends in CR LF. Ctrl-Z stops the
    // reading at the start of a line but is plain text inside one; its literal is split so that
    // the B is not read as part of the hex escape.
    const WholeInputCase cases[] = {
        {"line ends of LF alone read as CR LF",
         Bytes("FILE.TXT(12)\nFILE.TXT 12\nFILE.TXT:x\nFILE.TXT\n"),
         "FILE.TXT (0000012)\r\nFILE.TXT (0000012)\r\nFILE.TXT :x\r\nFILE.TXT\r\n",
         runningCount(1, "FILE.TXT") + runningCount(2, "FILE.TXT") + runningCount(3, "FILE.TXT") +
             runningCount(4, "FILE.TXT"),
         4},
        {"last line without line end", "A(1):x\r\nFILE.TXT(12):x",
         "A (0000001) :x\r\nFILE.TXT (0000012) :x\r\n",
         runningCount(1, "A") + runningCount(2, "FILE.TXT"), 2},
        {"last line of blanks without line end", "A(1):x\r\n   ", "A (0000001) :x\r\n\r\n",
         runningCount(1, "A") + runningCount(2, ""), 2},
        {"Ctrl-Z ends the input", "A(1):x\x1Ay\r\n\x1A" "B(2):y\r\n", "A (0000001) :x\x1Ay\r\n",
         runningCount(1, "A"), 1},
        {"line of more than 1999 bytes", ";" + repeat('x', 2500) + "\r\nB(2):y\r\n",
         repeat('x', 502) + "\r\nB (0000002) :y\r\n",
         runningCount(1, repeat('x', 50)) + runningCount(2, "B"), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Scratch for each case keeps an OUT.TXT of the case before from being compared by
        // mistake.
        Scratch scratch;
        scratch.write("IN.LST", c.input);
        RunResult r = scratch.run({"TTT", "IN.LST", "OUT.TXT"});
        EXPECT_EQ(r.status, 0);
        expectBytes(std::string(c.name) + ": output", tagListComment() + c.output,
                    scratch.read("OUT.TXT"));
        expectBytes(std::string(c.name) + ": stdout", progressLine() + c.out + doneLine(c.count),
                    r.out);
    }
}

TEST(TagConversions, CountersGoPast65535) {
    Scratch scratch;
    // 65540 is just past the 16-bit range: a counter of 16 bits would wrap and end at 4.
    const uint32_t entries = 65540;
    Bytes input, output = tagListComment(), out = progressLine();
    for (uint32_t i = 1; i <= entries; ++i) {
        input += "AB:x\r\n";
        output += "AB :x\r\n";
        out += runningCount(i, "AB");
    }
    input += "AB(1\r\n";
    out += errorReport(entries + 1, "AB") + doneLine(entries);
    scratch.write("IN.LST", input);
    RunResult r = scratch.run({"TTT", "IN.LST", "OUT.TXT"});
    EXPECT_EQ(r.status, 0);
    expectBytes("output", output, scratch.read("OUT.TXT"));
    expectBytes("stdout", out, r.out);
}

struct IndexCase {
    Bytes input;   // after "DOC.TXT"
    Bytes output;  // the index line without CR LF
    // False for an entry without a key word: it is written as a comment line starting with a
    // semicolon and leaves the count as it was.
    bool counted;
};

TEST(TagConversions, TagListIntoTextIndex) {
    // The key field is 20 bytes wide: 5 for HELLO and 15 blanks, or 3 for KEY and 17 blanks.
    const Bytes pad15 = repeat(' ', 15), pad17 = repeat(' ', 17);
    // The first word of the comment becomes the key in upper case, and what follows it stays as
    // the comment. A word over 20 bytes is cut there and its rest moves to the comment. A
    // double-byte character is not split: after 19 letters it would need bytes 20 and 21, so a
    // blank fills the field and the character goes to the comment, while after 18 letters it fits.
    // The second byte of ヂ is 0x61, the code of a small a, and must survive the change to upper
    // case.
    const IndexCase cases[] = {
        {"(12):hello world", "HELLO" + pad15 + " = DOC.TXT (0000012) : world", true},
        {"(1):", ";" + repeat(' ', 19) + " = DOC.TXT (0000001)", false},
        {"(2):   ", ";" + repeat(' ', 19) + " = DOC.TXT (0000002)", false},
        {"<5>:key", "KEY" + pad17 + " = DOC.TXT <0000005>", true},
        {":key rest", "KEY" + pad17 + " = DOC.TXT : rest", true},
        {"(1):abcdefghijklmnopqrstuvwxyz tail",
         "ABCDEFGHIJKLMNOPQRST = DOC.TXT (0000001) :uvwxyz tail", true},
        {"(1):abcdefghijklmnopqrst", "ABCDEFGHIJKLMNOPQRST = DOC.TXT (0000001)", true},
        {"(1):" + repeat('a', 19) + sjis("漢字"),
         repeat('A', 19) + " " + " = DOC.TXT (0000001) :" + sjis("漢字"), true},
        {"(1):" + repeat('a', 18) + sjis("漢"), repeat('A', 18) + sjis("漢") + " = DOC.TXT (0000001)",
         true},
        {"(1):" + sjis("ヂabc def"), sjis("ヂABC") + repeat(' ', 15) + " = DOC.TXT (0000001) : def",
         true},
        {"(1):" + sjis("ｱｲｳabc"), sjis("ｱｲｳABC") + repeat(' ', 14) + " = DOC.TXT (0000001)", true},
        {"(1):key\trest", "KEY" + pad17 + " = DOC.TXT (0000001) :\trest", true},
        {"(1):  key", "KEY" + pad17 + " = DOC.TXT (0000001)", true},
        {"(123456789):big", "BIG" + pad17 + " = DOC.TXT (123456789)", true},
    };
    // All cases share one list and one run, because the count carries over from line to line.
    // Moving a case changes the expected counts of the lines after it.
    Scratch scratch;
    Bytes input, output = indexComment(), out = progressLine();
    uint32_t count = 0;
    for (const auto& c : cases) {
        input += "DOC.TXT" + c.input + "\r\n";
        output += c.output + "\r\n";
        if (c.counted) ++count;
        // The count is shown for an uncounted entry as well, with the number unchanged: the first
        // three lines all show 1, and the fourth shows 1 for <2>-style growth only once a key is
        // found again.
        out += runningCount(count, "DOC.TXT");
    }
    out += doneLine(count);
    scratch.write("IN.LST", input);
    RunResult r = scratch.run({"TTI", "IN.LST", "OUT.IDX"});
    EXPECT_EQ(r.status, 0);
    expectBytes("stderr", successErr(tagKind(), "IN.LST", indexKind(), "OUT.IDX"), r.err);
    expectBytes("output", output, scratch.read("OUT.IDX"));
    expectBytes("stdout", out, r.out);
}

// A TAG record of a batch search list.
Bytes tagRecord(uint16_t fileNumber, const Bytes& text, uint32_t location) {
    // A record takes 2 + 83 + 4 = 89 bytes. Shorter text is filled up with NULs; text of 83 bytes
    // or more fills the field and leaves no NUL at its end.
    Bytes field = text.substr(0, 83);
    field.resize(83, '\0');
    return le16(fileNumber) + field + le32(location);
}

// A TagFileTable entry: name, NUL, time of day, offset of its first record.
Bytes tableEntry(const Bytes& name, uint16_t time, uint32_t firstRecord) {
    // The entry is 7 bytes longer than the name: the NUL, two bytes of time and four of offset.
    // Entries therefore have no fixed size and follow each other without a gap.
    return name + Bytes(1, '\0') + le16(time) + le32(firstRecord);
}

// Compares a batch search list, leaving out the bytes whose content is free:
// byte 15 and the header after the TagFileTable.
void expectBatchList(const Bytes& table, uint16_t fileCount, const Bytes& records,
                     const Bytes& actual) {
    // Checked first because substr(2000) throws on a shorter string. A failed ASSERT leaves this
    // helper only; the calling test goes on.
    ASSERT_GE(actual.size(), 2000u) << "no whole header";
    // The record count is derived from the length of `records`, so callers must pass whole records
    // of 89 bytes. The explicit length 11 keeps the NUL of the magic, which makes the head 2 + 2 +
    // 11 = 15 bytes long.
    Bytes head = le16(fileCount) + le16(static_cast<uint16_t>(records.size() / 89)) +
                 Bytes("VROOK_LIST\0", 11);
    expectBytes("header counts and magic", head, actual.substr(0, 15));
    expectBytes("TagFileTable", table, actual.substr(16, table.size()));
    // Compares to the end of the file, so surplus bytes after the last record fail as well.
    expectBytes("records", records, actual.substr(2000));
}

TEST(TagConversions, TagListIntoBatchSearchList) {
    Scratch scratch;
    // The lines of DOC.TXT start at offsets 0, 4 and 8, and those of memo.txt at 0 and 5. The
    // expected locations below come from these.
    scratch.write("DOC.TXT", "ab\r\ncd\r\nef\r\n");
    scratch.write("memo.txt", "xyz\r\nxyz\r\n");
    // DOS times store seconds in steps of two, so an odd second shows whether both sides round
    // alike.
    time_t docTime = scratch.touch("DOC.TXT", 1589723131);  // a time with odd seconds
    time_t memoTime = scratch.touch("memo.txt", 1600000000);
    // The lengths lie around the 83 bytes of the text field: 82 leaves one NUL, 83 fills it
    // exactly and 90 is cut.
    const Bytes long90 = repeat('t', 90), long82 = repeat('u', 82), long83 = repeat('v', 83);
    // Spellings that differ in case must share one file number, given in order of first
    // appearance. LIST_JUMP names no file, so it gets number 0 and no table entry.
    scratch.write("IN.LST", crlf({
                                "doc.txt(3):first",
                                "DOC.TXT<5> :second",
                                "memo.txt(2):third",
                                "LIST_JUMP(7):jump",
                                "list_jump<9>:jump2",
                                "missing.txt(4): gone",
                                "DOC.TXT:nolocation",
                                "Doc.Txt<0>:" + long90,
                                "MEMO.TXT<1>:" + long82,
                                "missing.TXT<2>" + long83,
                            }));
    // No output name is given; the run makes IN.KGL from the name of the list.
    RunResult r = scratch.run({"TBT", "IN.LST"});
    EXPECT_EQ(r.status, 0);
    // One entry is unconverted, not two: missing.txt(4) has a line number to convert, while
    // missing.TXT<2> already holds a file pointer.
    expectBytes("stderr", successErr(tagKind(), "IN.LST", batchKind(), "IN.KGL", unconvertedLines(1, "missing.txt")),
                r.err);

    // The offsets point at the first record of each file, and records stay in list order. MEMO.TXT
    // first appears as the third record, so it gets 2000 + 89 * 2; MISSING.TXT is sixth. A file
    // that cannot be read has time 0.
    Bytes table = tableEntry("DOC.TXT", dosTime(docTime), 2000) +
                  tableEntry("MEMO.TXT", dosTime(memoTime), 2000 + 89 * 2) +
                  tableEntry("MISSING.TXT", 0, 2000 + 89 * 5);
    // A line number that cannot be turned into a pointer is stored as 0, as for LIST_JUMP(7) and
    // missing.txt(4), while pointers such as <9> and <2> are stored as given.
    Bytes records = tagRecord(1, "first", 8) + tagRecord(1, "second", 5) +
                    tagRecord(2, "third", 5) + tagRecord(0, "jump", 0) + tagRecord(0, "jump2", 9) +
                    tagRecord(3, " gone", 0) + tagRecord(1, "nolocation", 0) +
                    tagRecord(1, long90, 0) + tagRecord(2, long82, 1) + tagRecord(3, long83, 2);
    expectBatchList(table, 3, records, scratch.read("IN.KGL"));

    // The running count shows the upper-cased name; each file is read when a
    // line number of it is to be converted.
    Bytes out = progressLine() + lineTableCounts(3) + progressLine() + runningCount(1, "DOC.TXT") +
                runningCount(2, "DOC.TXT") + lineTableCounts(2) + progressLine() +
                runningCount(3, "MEMO.TXT") + runningCount(4, "LIST_JUMP") +
                runningCount(5, "LIST_JUMP") + lineTableStart() + progressLine() +
                runningCount(6, "MISSING.TXT") + runningCount(7, "DOC.TXT") +
                runningCount(8, "DOC.TXT") + runningCount(9, "MEMO.TXT") +
                runningCount(10, "MISSING.TXT") + doneLine(10);
    expectBytes("stdout", out, r.out);
}

// Two files whose names differ only in case: the file time and the
// converted location both come from the one file the name leads to. A name
// of up to 60 bytes leads to the upper-case spelling, a %name% reference in
// lower case included; a longer name is looked up as written.
TEST(TagConversions, FileTimeAndLocationComeFromOneFile) {
    Scratch scratch;
    // 9 + 52 = 61 bytes, so the folder alone already takes the name past the 60-byte limit.
    const std::string longDir = "Directory" + repeat('x', 52);
    for (const std::string& dir : {std::string("d"), longDir}) {
        scratch.mkdir(dir);
        scratch.write(dir + "/memo.txt", "a\r\nb\r\nc\r\n");
        // The third line starts at 12 + 13 = 25 here and at 3 + 3 = 6 in memo.txt, so the
        // converted location tells which file was read.
        scratch.write(dir + "/MEMO.TXT", "first line\r\nsecond line\r\nthird\r\n");
        scratch.touch(dir + "/memo.txt", 1600000000);
        scratch.touch(dir + "/MEMO.TXT", 1589723131);
    }
    // If both times gave the same DOS time, the table entry could not show which file it came
    // from.
    ASSERT_NE(dosTime(1600000000), dosTime(1589723131));
    struct Case {
        Bytes name;
        bool upper;  // d/MEMO.TXT, else memo.txt
    };
    const Case cases[] = {
        {"d\\memo.txt", true},
        {"D\\MEMO.TXT", true},
        {"%qevd%\\memo.txt", true},
        {longDir + "\\memo.txt", false},
        {longDir + "\\MEMO.TXT", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scratch.write("IN.LST", crlf({c.name + "(3):third"}));
        RunOptions options;
        options.args = {"TBT", "IN.LST", "OUT.KGL"};
        options.outputs = {"OUT.KGL"};
        options.env = {{"qevd", "d"}};
        RunResult r = scratch.run(options);
        EXPECT_EQ(r.status, 0);
        Bytes tableName = c.name;
        // The table holds the name in upper case even where the file was looked up as written, and
        // the variable stays unexpanded: %qevd%\memo.txt is expected as %QEVD%\MEMO.TXT.
        for (char& ch : tableName) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
        expectBatchList(tableEntry(tableName, dosTime(c.upper ? 1589723131 : 1600000000), 2000), 1,
                        tagRecord(1, "third", c.upper ? 25 : 6), scratch.read("OUT.KGL"));
    }
}

// With both DOCS/ and Docs/ on the disk and the file below the second only,
// the binary TAG list takes the file's time and its line from that file.
TEST(TagConversions, FileTimeFromAnotherSpellingOfAFolder) {
    Scratch scratch;
    for (const char* dir : {"DOCS", "DOCS/SUB", "Docs", "Docs/sub"}) scratch.mkdir(dir);
    // DOCS/SUB matches the listed folder exactly but lacks PLAN.TXT, so a search that settled on
    // the first matching folder would miss the file.
    scratch.write("DOCS/SUB/OTHER.TXT", "other\r\n");
    scratch.write("Docs/sub/Plan.Txt", "a\r\nb\r\nc\r\n");
    const time_t when = scratch.touch("Docs/sub/Plan.Txt", 1589723131);
    scratch.write("IN.LST", crlf({"DOCS\\SUB\\PLAN.TXT(3):third"}));
    RunResult r = scratch.run({"TBT", "IN.LST", "OUT.KGL"}, {"OUT.KGL"});
    EXPECT_EQ(r.status, 0);
    expectBytes("stderr", successErr(tagKind(), "IN.LST", batchKind(), "OUT.KGL"), r.err);
    expectBatchList(tableEntry("DOCS\\SUB\\PLAN.TXT", dosTime(when), 2000), 1, tagRecord(1, "third", 6),
                    scratch.read("OUT.KGL"));
}

TEST(TagConversions, BatchSearchListOfOnlyListJumps) {
    Scratch scratch;
    scratch.write("IN.LST", crlf({"LIST_JUMP<10>:a", "list_jump:b"}));
    RunResult r = scratch.run({"TBT", "IN.LST", "OUT.KGL"});
    EXPECT_EQ(r.status, 0);
    // With no file named, the table is empty and the file count is 0, yet both records are
    // written. The entry without a location gets 0.
    expectBatchList("", 0, tagRecord(0, "a", 10) + tagRecord(0, "b", 0), scratch.read("OUT.KGL"));
}

TEST(TagConversions, BatchSearchListNameLimits) {
    struct Case {
        const char* name;
        std::vector<Bytes> names;
        int status;
        // Null for status 16 too, since that message contains the refused name and is put together
        // in the branch that checks it.
        const char* message;
    };
    std::vector<Bytes> ninetyNine, longNames;
    char buffer[16];
    for (int i = 1; i <= 99; ++i) {
        std::snprintf(buffer, sizeof buffer, "F%03d.TXT", i);
        ninetyNine.push_back(buffer);
    }
    // Names of 80 bytes: entries take 88 bytes, so the 22nd would begin at 16 + 21 * 88 = 1864.
    for (int i = 1; i <= 22; ++i) {
        // The two digits bring the name to 78 + 2 = 80 bytes and keep the names distinct, so that
        // each one needs its own table entry.
        std::snprintf(buffer, sizeof buffer, "%02d", i);
        longNames.push_back(repeat('N', 78) + buffer);
    }
    // The 99 short names need 99 * 15 = 1485 bytes of table and stay below offset 1800. An entry
    // for a name of 80 bytes takes 87 bytes, so 21 of them already reach past 1800. The valid
    // names are in upper case because they are compared with the table unchanged.
    const Case cases[] = {
        {"99 files", ninetyNine, 0, nullptr},
        {"name of 80 bytes", {repeat('E', 80)}, 0, nullptr},
        {"name of 81 bytes", {"OK.TXT", repeat('e', 81)}, 16, nullptr},
        {"table past offset 1800", longNames, 11, "ＴＡＧファイルが多すぎます."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch scratch;
        std::vector<Bytes> lines;
        // Without a location there is nothing to convert, so the files need not exist: their time
        // is 0 and no unconverted line is expected.
        for (const auto& n : c.names) lines.push_back(n + ":x");
        scratch.write("IN.LST", crlf(lines));
        RunResult r = scratch.run({"TBT", "IN.LST", "OUT.KGL"});
        EXPECT_EQ(r.status, c.status);
        Bytes head = banner() + summary(tagKind(), "IN.LST", batchKind(), "OUT.KGL");
        if (c.status == 0) {
            Bytes table, records;
            for (size_t i = 0; i < c.names.size(); ++i) {
                // With one record for each file, the same index gives both the offset of the first
                // record and, plus one, the file number.
                table += tableEntry(c.names[i], 0, static_cast<uint32_t>(2000 + 89 * i));
                records += tagRecord(static_cast<uint16_t>(i + 1), "x", 0);
            }
            expectBatchList(table, static_cast<uint16_t>(c.names.size()), records,
                            scratch.read("OUT.KGL"));
            expectBytes("stderr", head + successTail(), r.err);
        } else if (c.status == 16) {
            // The message shows the name in upper case, although the list has it in lower case.
            // OK.TXT before it was accepted, but the run still leaves no output.
            expectBytes("stderr",
                        head + kErase + sjis("TAGﾌｧｲﾙ名<< ") + repeat('E', 81) +
                            sjis(" >>が無効です.") + "\a\n",
                        r.err);
            EXPECT_FALSE(scratch.exists("OUT.KGL")) << "the failed run made an output";
        } else {
            expectBytes("stderr", head + exitMessage(c.message), r.err);
            EXPECT_FALSE(scratch.exists("OUT.KGL")) << "the failed run made an output";
        }
    }
}

TEST(TagConversions, BatchSearchListHoldsAtMost32767Records) {
    // 32767 is the largest signed 16-bit number; the pair tests the last count that passes and the
    // first that stops the run.
    for (uint32_t records : {32767u, 32768u}) {
        SCOPED_TRACE(records);
        Scratch scratch;
        Bytes input;
        // LIST_JUMP entries add no file to the table, so the record limit is reached without
        // meeting the limit on file names.
        for (uint32_t i = 0; i < records; ++i) input += "LIST_JUMP<1>:x\r\n";
        scratch.write("IN.LST", input);
        RunResult r = scratch.run({"TBT", "IN.LST", "OUT.KGL"});
        Bytes head = banner() + summary(tagKind(), "IN.LST", batchKind(), "OUT.KGL");
        if (records == 32767) {
            EXPECT_EQ(r.status, 0);
            expectBytes("stderr", head + successTail(), r.err);
            Bytes output = scratch.read("OUT.KGL");
            EXPECT_EQ(output.size(), 2000u + 89u * records);
            // The record count follows the two bytes of the file count, hence offset 2.
            EXPECT_EQ(readLe16(output, 2), 32767u);
        } else {
            EXPECT_EQ(r.status, 17);
            expectBytes("stderr", head + exitMessage("一括検索リストのレコードが多すぎます."), r.err);
        }
    }
}

TEST(TagConversions, LongExpandedNamesAreFoundAndNeverCached) {
    // The variable makes the name longer than 82 bytes once expanded.
    Scratch scratch;
    const std::string dir = repeat('d', 100);
    scratch.mkdir(dir);
    scratch.write(dir + "/DOC.TXT", "ab\r\ncd\r\nef\r\n");
    time_t when = scratch.touch(dir + "/DOC.TXT", 1500000001);
    // The two spellings differ in case and must end up as one table entry, with both line numbers
    // converted.
    scratch.write("IN.LST", crlf({"%QEVLONG%\\DOC.TXT(2):a", "%QEVLONG%\\doc.txt(3):b"}));
    RunOptions options;
    options.args = {"TBT", "IN.LST", "OUT.KGL"};
    options.env = {{"QEVLONG", dir}};
    RunResult r = scratch.run(options);
    EXPECT_EQ(r.status, 0);
    expectBatchList(tableEntry("%QEVLONG%\\DOC.TXT", dosTime(when), 2000), 1,
                    tagRecord(1, "a", 4) + tagRecord(1, "b", 8), scratch.read("OUT.KGL"));
    // A name of more than 60 bytes is read again for every entry.
    expectBytes("stdout",
                progressLine() + lineTableCounts(3) + progressLine() +
                    runningCount(1, "%QEVLONG%\\DOC.TXT") + lineTableCounts(3) + progressLine() +
                    runningCount(2, "%QEVLONG%\\DOC.TXT") + doneLine(2),
                r.out);
}

TEST(TagConversions, WorkDumpWritesEveryEntryAsAWorkRecord) {
    // The list mixes a line number, a pointer, no location, a line ending in LF alone, a jump, a
    // name with backspaces and an empty name, so that one run covers the different sorts of work
    // record.
    const Bytes input = "DOC.TXT(3):first\r\n"
                        "DOC.TXT<5> second\r\n"
                        "DOC.TXT:none\r\n"
                        "DOC.TXT(2)\n"
                        "LIST_JUMP(9):j\r\n"
                        "\b\bBS.TXT:b\r\n"
                        "(1):empty name\r\n";
    const Bytes work = workRecord("DOC.TXT", '<', 8, "first") + workRecord("DOC.TXT", '<', 5, "second") +
                       workRecord("DOC.TXT", '\0', 0, "none") + workRecord("DOC.TXT", '<', 4, "") +
                       workRecord("LIST_JUMP", '(', 9, "j") + workRecord("\b\bBS.TXT", '\0', 0, "b") +
                       workRecord("", '(', 1, "empty name");
    struct Case {
        const char* mode;
        Bytes comment;
    };
    // The work records do not depend on the kind of output, so both modes are checked against the
    // same bytes.
    for (const Case& c : {Case{"TTT", tagListComment()}, Case{"TTI", indexComment()}}) {
        SCOPED_TRACE(c.mode);
        Scratch scratch;
        scratch.write("DOC.TXT", "ab\r\ncd\r\nef\r\n");
        scratch.write("IN.LST", input);
        RunResult r = scratch.run({c.mode, "-P", "IN.LST", "OUT.TXT", "-D"});
        EXPECT_EQ(r.status, 0);
        // With -D the output holds just its comment block; the entries are found in the work file
        // instead.
        expectBytes("output", c.comment, scratch.read("OUT.TXT"));
        // Stops the case here unless exactly one work file was left, under the name the run
        // reported, since the next check reads that file.
        ASSERT_EQ(scratch.workFiles(), std::vector<std::string>{r.workFileName});
        expectBytes("work file", work, scratch.read(r.workFileName));
        // The empty name is looked up as a TAG file too and cannot be read.
        Bytes out = progressLine() + lineTableCounts(3) + progressLine() +
                    runningCount(1, "DOC.TXT") + runningCount(2, "DOC.TXT") +
                    runningCount(3, "DOC.TXT") + runningCount(4, "DOC.TXT") +
                    runningCount(5, "LIST_JUMP") + runningCount(6, "BS.TXT") + lineTableStart() +
                    progressLine() + runningCount(7, "") + doneLine(7);
        // DOC.TXT is read once though two of its entries are converted, so its line counts appear
        // once, before the first entry.
        expectBytes("stdout", out, r.out);
    }
}

}  // namespace
}  // namespace e2e
