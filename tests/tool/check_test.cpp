// check: every list that qev writes passes; a table of damaged lists, each
// breaking one rule, is flagged at the right place with status 1; --files
// finds what the TAG files no longer hold.
#include <sys/stat.h>
#include <utime.h>

#include <ctime>

#include <nlohmann/json.hpp>

#include "formats/binary_index.h"
#include "formats/byte_order.h"
#include "support/platform_guard.h"
#include "tool/tool_support.h"

namespace qevtest {
namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Overwrites with.size() bytes starting at `at`. The length of `bytes` stays the same as long as
// the patch ends inside it, so the offsets used in the damage tables still hold. A patch that ran
// past the end would lengthen the string, and one that began past it would throw
// std::out_of_range.
void patch(std::string& bytes, std::size_t at, const std::string& with) { bytes.replace(at, with.size(), with); }

// Gives the two bytes of a 16-bit field, low byte first, ready for patch. le16(0xFFFF) gives FF
// FF, which the test of a negative fileCount expects to be read back as -1.
std::string le16(std::uint16_t v) {
    std::string s(2, '\0');
    qev::writeU16le(reinterpret_cast<unsigned char*>(s.data()), v);
    return s;
}

// The same for four-byte offsets and lengths: 2178 is 0x882, so le32(2178) gives 82 08 00 00.
std::string le32(std::uint32_t v) {
    std::string s(4, '\0');
    qev::writeU32le(reinterpret_cast<unsigned char*>(s.data()), v);
    return s;
}

TEST(Check, EveryListQevWritesPasses) {
    ScratchDir scratch(true);
    copyExamples(scratch);
    // The keys differ in case, stand unsorted, and one begins with a two-byte Shift-JIS character.
    // The locations are line numbers and one file pointer, and one entry carries a comment.
    writeFile("more.idx", "Alpha = DOC.TXT (2)\r\nbeta = DOC.TXT <4>\r\nXLPHA = DOC.TXT (3)\r\n"
                               "delta = doc.txt (1) note\r\n\x82\xa0key = DOC.TXT (2)\r\n");
    writeFile("DOC.TXT", "ab\r\ncd\r\nef\r\n");
    // Every conversion of the examples, and outputs read back again.
    const char* runs[] = {
        "TTT sample.tgl a.txt",   "TTT sample.tgl b.txt -P", "TTT sample.tgl c.txt -L", "TTI sample.tgl d.txt",
        "TTI sample.tgl e.txt -P", "TBT sample.tgl f.kgl",   "TBI sample.tgl g.bdx",    "ITT sample.idx h.txt",
        "ITI sample.idx i.txt -P", "IBT sample.idx j.kgl",   "IBI sample.idx k.bdx -L", "TTT f.kgl l.txt -L",
        "TBI f.kgl m.bdx",         "ITT k.bdx n.txt",        "IBI i.txt o.bdx",         "TBT l.txt p.kgl",
        "IBI more.idx q.bdx",      "ITI q.bdx r.txt",        "IBT q.bdx s.kgl",         "ITT more.idx t.txt -P",
    };
    std::vector<std::string> files = {"sample.tgl", "sample.idx", "more.idx"};
    // The order of the runs matters: f.kgl, i.txt, k.bdx, l.txt and q.bdx are written by one run
    // and read by a later one.
    for (const std::string args : runs) {
        ASSERT_EQ(runQev(args), 0) << args;
        // The search from position 4 skips the mode and its space and stops at the space after the
        // input's name. The five characters after that are the output: "TTT sample.tgl b.txt -P"
        // gives "b.txt" without its option. A new run therefore needs an output name of exactly
        // five characters.
        files.push_back(args.substr(args.find(' ', 4) + 1, 5));  // the output's name
    }
    ToolRun run = check(files);
    EXPECT_EQ(run.status, 0) << run.out;
    // Three source lists and the outputs of twenty runs make 23, so a run added to or taken from
    // the table changes this number and the one in the JSON summary below.
    EXPECT_EQ(run.out, "23 files checked, 0 problems\n");
    run = check(files, true);
    EXPECT_EQ(run.status, 0) << run.out;
    // The second argument asks for the TAG files to be looked at, the third for JSON. With nothing
    // to report, the summary is the whole output.
    run = check(files, true, true);
    EXPECT_EQ(run.out, "{\"files\":23,\"problems\":0,\"type\":\"summary\",\"unreadable\":0}\n");
}

// One way to break a sound list. `apply` changes a copy of the bytes in place, and `line` is what
// must follow the list's name and a colon in the output: first the place, then the message. A
// `line` that ends in a newline pins the message to its end; one without leaves the rest open.
struct Damage {
    const char* name;
    std::function<void(std::string&)> apply;
    std::string line;  // the problem line expected, or its beginning
};

class DamagedLists : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch_.ok());
        // A.TXT has 17 bytes, with lines starting at 0, 5 and 10; B.TXT has two lines. The
        // pointers and line numbers that later tests call sound, inside a line or past the end are
        // all measured against these contents.
        writeFile("A.TXT", "one\r\ntwo\r\nthree\r\n");
        writeFile("B.TXT", "x\r\ny\r\n");
        // Four records but two table entries: A.TXT and a.txt count as one file, and LIST_JUMP
        // gets no entry.
        writeFile("small.tgl", "A.TXT(1):first\r\nB.TXT(2):second\r\na.txt(2):third\r\nLIST_JUMP :jump\r\n");
        writeFile("small.idx", "ABC = DOC.TXT (12)\r\nAB = DOC.TXT\r\nXBC = DOC.TXT (3)\r\n");
        ASSERT_EQ(runQev("TBT small.tgl small.kgl"), 0);
        ASSERT_EQ(runQev("IBI small.idx small.bdx"), 0);
        kgl_ = readFile("small.kgl");
        bdx_ = readFile("small.bdx");
        // The header takes 2000 bytes and each record 89, so four records give 2000 + 4 x 89 =
        // 2356. The records begin at 2000, 2089, 2178 and 2267, which are the offsets the damages
        // patch. If qev wrote another size, the damages would hit the wrong fields, so SetUp stops
        // here first.
        ASSERT_EQ(kgl_.size(), 2356u);
        // The table is 1026 slots of four bytes, 4104 in all. A NUL follows at 4104 and the first
        // line, "AB=DOC.TXT" with its CR LF, fills 4105 to 4116. The NUL at 4117 opens the next
        // group, which puts "ABC=" at 4118.
        ASSERT_EQ(bdx_.size(), 4165u);
        ASSERT_EQ(bdx_.substr(4118, 4), "ABC=");
    }

    // Starts each damage from the sound bytes again, so that damages do not add up. It looks for
    // the expected line anywhere in the output instead of comparing all of it, since one broken
    // field may break further rules as well. The exit status must be 1 in each case.
    void expectFlagged(const std::string& sound, const std::string& name, const std::vector<Damage>& damages) {
        for (const Damage& damage : damages) {
            SCOPED_TRACE(damage.name);
            std::string bytes = sound;
            damage.apply(bytes);
            writeFile(name, bytes);
            ToolRun run = check({name});
            EXPECT_EQ(run.status, 1);
            EXPECT_TRUE(contains(run.out, name + ":" + damage.line)) << run.out;
        }
    }

    ScratchDir scratch_{true};
    std::string kgl_;
    std::string bdx_;
};

// The offsets follow the header's layout: fileCount at 0, recordCount at 2, the magic at 4, the
// table from 16. An entry is a name with its NUL, two bytes, then a four-byte firstRecordOffset.
// "A.TXT" therefore takes 6 + 2 + 4 = 12 bytes, entry 2 begins at 28 with its offset field at 36,
// and a third would begin at 40, where 1960 letters reach the header's end at 2000 without a NUL.
// Problems of the header are told at place 0, those of a record at its number.
TEST_F(DamagedLists, BinaryTagListRules) {
    const std::vector<Damage> damages = {
        {"fileCount 100", [](std::string& b) { patch(b, 0, le16(100)); }, "0: fileCount 100 is outside 0 to 99"},
        {"negative fileCount", [](std::string& b) { patch(b, 0, le16(0xFFFF)); }, "0: fileCount -1 is outside 0 to 99"},
        {"recordCount one too many", [](std::string& b) { patch(b, 2, le16(5)); },
         "0: the file is 2356 bytes long, not 2000 + 89 x recordCount = 2445\n"},
        {"recordCount 0", [](std::string& b) { patch(b, 2, le16(0)); }, "0: recordCount 0 is below 1\n"},
        {"last record missing", [](std::string& b) { b.resize(2267); },
         "0: the file is 2267 bytes long, not 2000 + 89 x recordCount = 2356\n"},
        {"lower-case name", [](std::string& b) { patch(b, 16, "a"); },
         "0: TagFileTable entry 1 name \"a.TXT\" is not upper case\n"},
        {"two equal names", [](std::string& b) { patch(b, 28, "A"); },
         "0: TagFileTable entry 2 name \"A.TXT\" repeats entry 1\n"},
        {"LIST_JUMP in the table", [](std::string& b) { patch(b, 28, std::string("LIST_JUMP\0", 10) + le16(0) + le32(2089)); patch(b, 0, le16(2)); },
         "0: TagFileTable entry 2 names LIST_JUMP\n"},
        {"wrong firstRecordOffset", [](std::string& b) { patch(b, 36, le32(2178)); },
         "0: TagFileTable entry 2 has firstRecordOffset 2178, its first record is at 2089\n"},
        {"fileNumber out of range", [](std::string& b) { patch(b, 2178, le16(3)); },
         "3: fileNumber 3 names no TagFileTable entry\n"},
        {"entry no record names", [](std::string& b) { patch(b, 2089, le16(1)); },
         "0: TagFileTable entry 2 is named by no record\n"},
        {"name without its NUL", [](std::string& b) { patch(b, 0, le16(3)); patch(b, 40, std::string(1960, 'N')); },
         "0: TagFileTable entry 3 runs past the header\n"},
        {"header cut short", [](std::string& b) { b.resize(1999); },
         "0: the file is 1999 bytes long, shorter than its header\n"},
        // Without its magic the file reads as text, which holds no NUL.
        {"magic broken", [](std::string& b) { patch(b, 4, "W"); },
         "1: a NUL byte in a text list, or a batch search list without its magic\n"},
    };
    expectFlagged(kgl_, "bad.kgl", damages);
}

// Places here are byte offsets. Slot n lies at 4 x n, so slot 262 is at 1048 and slot 1025, which
// holds the file's length, at 4100; a hash h has slot h + 1. Where the final NUL is cut off, slot
// 1025 is set to the new length 4164 too, so that the length rule does not also break. For falling
// slots, slot 67 gets 4118 and slot 262 the lower 4105.
TEST_F(DamagedLists, BinaryIndexRules) {
    const std::vector<Damage> damages = {
        {"slot 0 not 0", [](std::string& b) { patch(b, 0, le32(0x10000)); }, "0: slot 0 holds 65536, not 0\n"},
        {"slot 1025 not the length", [](std::string& b) { patch(b, 4100, le32(9999)); },
         "4100: slot 1025 holds 9999, not the file's length 4165\n"},
        {"slots falling", [](std::string& b) { patch(b, 67 * 4, le32(4118)); patch(b, 262 * 4, le32(4105)); },
         "1048: slot 262 (hash 261) holds 4105, below an earlier slot\n"},
        {"slot inside a line", [](std::string& b) { patch(b, 262 * 4, le32(4119)); },
         "1048: slot 262 (hash 261) holds 4119, which follows no NUL byte\n"},
        {"slot outside the data", [](std::string& b) { patch(b, 262 * 4, le32(5000)); },
         "1048: slot 262 (hash 261) holds 5000, outside the data region\n"},
        {"key of another hash", [](std::string& b) { patch(b, 4120, "D"); }, "4118: the key \"ABD\" has hash "},
        {"key in lower case", [](std::string& b) { patch(b, 4118, "a"); },
         "4118: the key \"aBC\" is not as the index builder writes it\n"},
        {"a line without CR LF", [](std::string& b) { patch(b, 4139, " "); }, "4118: a line that does not end in CR LF\n"},
        {"final NUL missing", [](std::string& b) { b.resize(4164); patch(b, 4100, le32(4164)); },
         "4163: the file does not end with a NUL byte\n"},
        {"a NUL that begins no group", [](std::string& b) { patch(b, 4140, std::string(1, '\0')); },
         "4140: a NUL byte that begins no group of the table\n"},
        {"table cut short", [](std::string& b) { b.resize(4000); },
         "0: the file is 4000 bytes long, shorter than its table\n"},
    };
    expectFlagged(bdx_, "bad.bdx", damages);

    // A line that the NUL of the next group ends, without its CR LF: the
    // group still begins after that NUL.
    std::string cut = bdx_;
    // Bytes 4115 and 4116 are the CR LF of the line that begins at 4105; the NUL at 4117 stays.
    patch(cut, 4115, "xx");
    writeFile("cut.bdx", cut);
    // The whole output is compared here, to show that the group at 4118 is not flagged as a
    // consequence of the damaged line before it.
    EXPECT_EQ(check({"cut.bdx"}).out, "cut.bdx:4105: a line that does not end in CR LF\n1 file checked, 1 problem\n");
}

// Makes the index by hand instead of with qev, because it has to hold one line more than the 10899
// that the message gives as the limit for the hashes 0 to 170.
TEST_F(DamagedLists, HashRangeOverTheBuildersLimit) {
    // 10 900 lines of one key, whose hash (65) lies in the first range.
    const std::string line = "AA=F\r\n";
    // All slots begin as zero, and just two are filled in afterwards. The output is compared in
    // full, so the slots left at zero must not be reported.
    std::string index(qev::kIndexTableSize, '\0');
    index += '\0';
    for (int i = 0; i < 10900; ++i) index += line;
    index += '\0';
    // Hash 65 has slot 66, and the first line follows the table's 4104 bytes and one NUL, at 4105.
    patch(index, 66 * 4, le32(4105));
    // Has to come after the last NUL is added, since the slot must hold the final length: 4105 +
    // 10900 x 6 + 1 = 69506.
    patch(index, 4100, le32(static_cast<std::uint32_t>(index.size())));
    writeFile("full.bdx", index);
    ToolRun run = check({"full.bdx"});
    EXPECT_EQ(run.status, 1);
    // The problem stands at the first line over the limit. With six bytes a line that is 4105 +
    // 10899 x 6 = 69499.
    EXPECT_EQ(run.out, "full.bdx:" + std::to_string(4105 + 10899 * line.size()) +
                           ": more than 10899 lines with hashes 0 to 170\n1 file checked, 1 problem\n");
}

TEST_F(DamagedLists, TextListsAndUnreadableFiles) {
    writeFile("bad.tgl", "A.TXT(1):x\r\n; note\r\nA.TXT comment\r\nA.TXT(2\r\n");
    // The first line's location does not parse, yet its "KEY =" makes it an index.
    writeFile("bad.idx", "ABC = DOC.TXT 1x\r\nKEY alone\r\nKEY = F (x)\r\n");
    ToolRun run = check({"bad.tgl", "bad.idx"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "bad.tgl:3: a location that does not parse: \"comment\"\n"
              "bad.tgl:4: a location that does not parse: \"(2\"\n"
              "bad.idx:1: a location that does not parse: \"1x\"\n"
              "bad.idx:2: no \"=\" after the key, or nothing after it\n"
              "bad.idx:3: a location that does not parse: \"(x)\"\n"
              "2 files checked, 5 problems\n");
    run = check({"bad.tgl", "missing.tgl"}, false, true);
    // A list that cannot be opened gives status 2, which outranks the 1 for problems found. It is
    // told on the error stream, while the other list is still checked and reported.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "qevtool: missing.tgl: cannot be opened: No such file or directory\n");
    // Compared as text, so the order of the keys, which is alphabetical, is part of what is
    // tested. Fields that do not apply are present as null.
    EXPECT_TRUE(contains(run.out, "{\"entries\":null,\"file\":{\"text\":\"bad.tgl\"},\"form\":\"tag-text\",\"hint\":null,"
                                  "\"message\":\"a location that does not parse: \\\"comment\\\"\","
                                  "\"rule\":\"location-syntax\",\"tagFile\":null,\"type\":\"problem\","
                                  "\"value\":{\"text\":\"comment\"},"
                                  "\"where\":{\"kind\":\"line\",\"value\":3}}\n"))
        << run.out;
    // "files" counts the unreadable list as well: two were named, one was read and gave both
    // problems.
    EXPECT_TRUE(contains(run.out, "{\"files\":2,\"problems\":2,\"type\":\"summary\",\"unreadable\":1}\n"));
}

// Each case goes under the same name, x.lst, so the form has to be told from the bytes alone: a
// single NUL byte is taken for a binary index too short for its table, the other contents for
// text.
TEST_F(DamagedLists, FormsQevRefusesOrCannotReadBack) {
    // Each list, the problem expected (its start) and its rule.
    struct Case {
        const char* name;
        std::string bytes;
        std::string line;
        const char* rule;
    };
    // 9 + 2100 + 2 = 2111 bytes, over the 1999 that the message names.
    const std::string longLine = "A.TXT(1):" + std::string(2100, 'x') + "\r\n";
    const std::vector<Case> cases = {
        {"empty", "", "x.lst:0: the list is empty, which qev refuses\n", "empty-list"},
        {"cut short", "A.TXT(1):x\r\nA.TXT(2):y", "x.lst:2: the last line has no line end: the list was cut short\n",
         "no-line-end"},
        {"comment cut short", "A.TXT(1):x\r\n; a comm", "x.lst:2: the last line has no line end", "no-line-end"},
        {"long line", "A.TXT(1):x\r\n" + longLine,
         "x.lst:2: a line longer than 1999 bytes, which qev reads as several\n", "line-length"},
        {"one NUL byte", std::string(1, '\0'), "x.lst:0: the file is 1 bytes long, shorter than its table\n",
         "table-short"},
        {"Ctrl-Z before the end", "A.TXT(1):x\r\n\x1A\r\nA.TXT(2):y\r\n",
         "x.lst:2: a Ctrl-Z begins this line: qev reads nothing after it\n", "ctrl-z"},
        {"NUL in a text list", std::string("A.TXT(1):x\r\nA\0.TXT(2):y\r\n", 24), "x.lst:2: a NUL byte in a text list",
         "nul-byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("x.lst", c.bytes);
        ToolRun run = check({"x.lst"});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(contains(run.out, c.line)) << run.out;
        // A second run in JSON, because the name of the rule does not stand in the plain output.
        run = check({"x.lst"}, false, true);
        EXPECT_TRUE(contains(run.out, std::string("\"rule\":\"") + c.rule + "\"")) << run.out;
    }
    // A Ctrl-Z as the last byte is the old end-of-file mark.
    writeFile("x.lst", "A.TXT(1):x\r\n\x1A");
    // The mark needs no line end after it, unlike the cases above where the last line is cut
    // short, and nothing follows it that would go unread.
    EXPECT_EQ(check({"x.lst"}).status, 0);
    // The long line is told once, however many pieces it is read in.
    writeFile("x.lst", "A.TXT(1):" + std::string(5000, 'x') + "\r\nA.TXT(2):y\r\n");
    EXPECT_EQ(check({"x.lst"}).out,
              "x.lst:1: a line longer than 1999 bytes, which qev reads as several\n1 file checked, 1 problem\n");
}

TEST_F(DamagedLists, ZeroBytesAreTwoProblems) {
    // What a failed index build leaves: a table of zeros and no data; the
    // run of NUL bytes is one problem, not one a byte.
    writeFile("z.bdx", std::string(100000, '\0'));
    ToolRun run = check({"z.bdx"});
    EXPECT_EQ(run.status, 1);
    // From 4104 to the end there are 95896 bytes. The last is the NUL that must end the file,
    // which leaves 95895 in the run. Slot 0 must hold 0 and does, so the table adds the length
    // problem alone.
    EXPECT_EQ(run.out,
              "z.bdx:4100: slot 1025 holds 0, not the file's length 100000\n"
              "z.bdx:4104: 95895 NUL bytes in a row that begin no group of the table\n"
              "1 file checked, 2 problems\n");
}

TEST_F(DamagedLists, ProblemsInJson) {
    // Pointer 6 is the second byte of "two", whose line begins at 5. GONE.TXT is not on the disk.
    writeFile("refs.tgl", "A.TXT<6>:inside a line\r\nGONE.TXT(1):missing\r\n");
    ToolRun run = check({"refs.tgl"}, true, true);
    EXPECT_EQ(run.status, 1);
    std::vector<std::string> lines = linesOf(run.out);
    // Two problems and the summary, one JSON object a line.
    ASSERT_EQ(lines.size(), 3u);
    nlohmann::json inside = nlohmann::json::parse(lines[0]);
    // Both sides are parsed, so the order of the keys does not matter here, but a key too many or
    // too few fails. "value" is the bare number 6, where a piece of text would be an object with
    // "text".
    EXPECT_EQ(inside, nlohmann::json::parse(
                          R"({"type":"problem","file":{"text":"refs.tgl"},"form":"tag-text","where":{"kind":"line","value":1},)"
                          R"("rule":"pointer-inside-line","tagFile":{"text":"A.TXT"},"value":6,"entries":null,)"
                          R"("message":"TAG file \"A.TXT\": file pointer 6 is inside a line, not at its start",)"
                          R"("hint":"the TAG file changed after the list was made: make the list again from its )"
                          R"(line-number form with qev ... -P"})"));
    nlohmann::json missing = nlohmann::json::parse(lines[1]);
    EXPECT_EQ(missing["rule"], "tag-file-missing");
    EXPECT_TRUE(missing["hint"].is_null());
    EXPECT_TRUE(missing["value"].is_null());
    // A problem of a binary index stands at an offset.
    writeFile("z.bdx", std::string(5000, '\0'));
    run = check({"z.bdx"}, false, true);
    nlohmann::json first = nlohmann::json::parse(linesOf(run.out)[0]);
    // Text lists give a place of kind "line"; here it is "offset", and 4100 is where slot 1025
    // lies.
    EXPECT_EQ(first["where"], nlohmann::json::parse(R"({"kind":"offset","value":4100})"));
    EXPECT_EQ(first["rule"], "slot-length");
    EXPECT_EQ(first["value"], 0);
}

// Lists in UTF-8 must be flagged once, at the first line that shows it, and real Shift-JIS must
// pass. The last three cases guard against false alarms: kanji with kana, single-byte katakana,
// and characters whose second byte is 0x5C, the code of the backslash that also separates folders
// in these names.
TEST_F(DamagedLists, ListsWrittenInUtf8) {
    constexpr const char* kHint = "; convert it with qev ... -U, or first with iconv -f UTF-8 -t CP932\n";
    struct Case {
        const char* name;
        std::string bytes;
        std::string flagged;  // the problem line expected, or "" for none
    };
    const std::vector<Case> cases = {
        {"UTF-8 comment", "A.TXT(1):x\r\nA.TXT(2):二行目\r\n",
         std::string("x.lst:2: the list looks like UTF-8, which qev reads as Shift-JIS") + kHint},
        {"UTF-8 name, LF ends", "; list\n資料\\議事.txt(1):x\n",
         std::string("x.lst:2: the list looks like UTF-8, which qev reads as Shift-JIS") + kHint},
        {"byte order mark", "\xEF\xBB\xBF" "A.TXT(1):x\r\n",
         std::string("x.lst:1: the list begins with a UTF-8 byte order mark, which qev reads as part of its first "
                     "line") +
             kHint},
        {"Shift-JIS kanji and kana", sjis("A.TXT(1):二行目とカナ\r\n"), ""},
        {"Shift-JIS half-width katakana", sjis("A.TXT(1):ｱｲｳｴｵ\r\n"), ""},
        {"Shift-JIS 0x5C trail bytes", sjis("表示\\予定.TXT(1):能力\r\n"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("x.lst", c.bytes);
        ToolRun run = check({"x.lst"});
        // The full output is compared, so a list in UTF-8 must not bring up further problems. An
        // empty `flagged` stands for a list that passes with status 0.
        EXPECT_EQ(run.out, c.flagged + (c.flagged.empty() ? "1 file checked, 0 problems\n" : "1 file checked, 1 problem\n"));
        EXPECT_EQ(run.status, c.flagged.empty() ? 0 : 1);
    }
    writeFile("x.lst", "\xEF\xBB\xBF" "A.TXT(1):x\r\n");
    ToolRun run = check({"x.lst"}, false, true);
    EXPECT_EQ(nlohmann::json::parse(linesOf(run.out)[0]),
              nlohmann::json::parse(
                  R"({"type":"problem","file":{"text":"x.lst"},"form":"tag-text","where":{"kind":"line","value":1},)"
                  R"("rule":"utf8-list","tagFile":null,"value":null,"entries":null,)"
                  R"("message":"the list begins with a UTF-8 byte order mark, which qev reads as part of its first line",)"
                  R"("hint":"convert it with qev ... -U, or first with iconv -f UTF-8 -t CP932"})"));
}

TEST_F(DamagedLists, MinusUChecksAUtf8ListAsQevMinusUReadsIt) {
    // Sound: a byte order mark, LF ends, Japanese comments, keys and names.
    writeFile("予定.TXT", "a\r\nb\r\n");
    writeFile("good.tgl", "\xEF\xBB\xBF; 一覧\nA.TXT(3):三行目\n予定.TXT(2):二\n");
    std::string index;
    // Converted to Shift-JIS and back, so that the key goes through the tool's own conversion
    // before the index is written in UTF-8.
    ASSERT_TRUE(qev::tool::sjisToUtf8(sjis("キー = A.TXT (2)\r\n"), &index));
    writeFile("good.idx", index);
    // The fourth argument stands for -U.
    ToolRun run = check({"good.tgl", "good.idx"}, true, false, true);
    EXPECT_EQ(run.out, "2 files checked, 0 problems\n");
    EXPECT_EQ(run.status, 0);
    run = check({"good.idx"}, false, true, true);
    // With no problem to report, the first line is already the summary.
    EXPECT_EQ(nlohmann::json::parse(linesOf(run.out)[0])["problems"], 0);
    // The same list read as Shift-JIS is flagged.
    EXPECT_EQ(check({"good.tgl"}).status, 1);
    std::string out;
    EXPECT_EQ(runQevtool("check -U --files good.tgl", &out), 0) << out;

    // A byte that is no UTF-8, and a character (U+00E9) that Shift-JIS lacks:
    // each line is told with its text as far as it converts, and the lines
    // after them keep their numbers.
    writeFile("broken.tgl", "A.TXT(1):x\n\xFF.TXT(2)\nA.TXT(2):二caf\xC3\xA9\nA.TXT(9):past\n");
    run = check({"broken.tgl"}, true, false, true);
    EXPECT_EQ(run.status, 1);
    const std::string words =
        ": a line that is not UTF-8 or holds a character that Shift-JIS lacks, which qev -U passes over: it "
        "converts as far as ";
    const std::string hint =
        "; write the line again in characters that Shift-JIS has; iconv -f UTF-8 -t CP932 tells where it stops\n";
    // The plain output repeats the list's text in Shift-JIS, hence the conversion of the kanji;
    // the JSON below gives the same text in UTF-8.
    EXPECT_EQ(run.out, "broken.tgl:2" + words + "\"\"" + hint + "broken.tgl:3" + words + "\"A.TXT(2):" +
                           sjis("二") + "caf\"" + hint +
                           "broken.tgl:4: TAG file \"A.TXT\": line 9 is past the end of the file (3 lines)\n"
                           "1 file checked, 3 problems\n");
    run = check({"broken.tgl"}, false, true, true);
    std::vector<std::string> lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), 3u);
    nlohmann::json broken = nlohmann::json::parse(lines[1]);
    EXPECT_EQ(broken, nlohmann::json::parse(
                          R"({"type":"problem","file":{"text":"broken.tgl"},"form":"tag-text","where":{"kind":"line","value":3},)"
                          R"("rule":"utf8-broken-line","tagFile":null,"value":null,"entries":null,)"
                          R"("message":"a line that is not UTF-8 or holds a character that Shift-JIS lacks, which )"
                          R"(qev -U passes over: it converts as far as \"A.TXT(2):二caf\"",)"
                          R"("hint":"write the line again in characters that Shift-JIS has; iconv -f UTF-8 -t CP932 )"
                          R"(tells where it stops"})"));
    // A binary list is read as it is.
    EXPECT_EQ(check({"small.kgl", "small.bdx"}, false, false, true).status, 0);
}

// The opens and directory listings made through the platform table.
struct Lookups {
    // The counters are function statics so that the replaced operations can reach them without
    // capturing anything. They keep their values for the life of the program, so a test has to set
    // them to 0 before it counts.
    static int& opens() {
        static int count = 0;
        return count;
    }
    static int& listings() {
        static int count = 0;
        return count;
    }
};

TEST_F(DamagedLists, FilesNamesAndMeasuresEachTagFileOnce) {
    ASSERT_EQ(::mkdir("Sub", 0755), 0);
    writeFile("Sub/C.txt", "c\r\nd\r\n");
    std::string list;
    // A thousand entries for each of two files, one of them spelled as a DOS name whose case
    // differs from the folder and file on the disk. The cost must follow the number of files, not
    // of entries.
    for (int i = 0; i < 2000; ++i) list += i % 2 == 0 ? "sub\\c.TXT(2):x\r\n" : "A.TXT(3):y\r\n";
    writeFile("many.tgl", list);
    OpsGuard guard;
    Lookups::opens() = 0;
    Lookups::listings() = 0;
    // Counts, then passes the call on to systemOps(). Calling ops() here would enter this same
    // replacement again without end.
    qev::platform::ops().open = [](const char* path, qev::platform::OpenMode mode) {
        ++Lookups::opens();
        return qev::platform::systemOps().open(path, mode);
    };
    qev::platform::ops().listDirectory = [](const char* path, std::vector<std::string>* names) {
        ++Lookups::listings();
        return qev::platform::systemOps().listDirectory(path, names);
    };
    ToolRun run = check({"many.tgl"}, true);
    EXPECT_EQ(run.status, 0) << run.out;
    // The list and the two TAG files; the DOS name looked up once.
    EXPECT_EQ(Lookups::opens(), 3);
    // An upper limit, not an exact count: at most one listing for each of the two parts of
    // "sub\c.TXT", however many entries name it.
    EXPECT_LE(Lookups::listings(), 2);
}

TEST_F(DamagedLists, FilesFindWhatTheTagFilesNoLongerHold) {
    ASSERT_EQ(::mkdir("Sub", 0755), 0);
    writeFile("Sub/C.txt", "c\r\n");
    writeFile("refs.tgl",
                   "A.TXT(3):sound\r\n"
                   "A.TXT<10>:sound\r\n"
                   "sub\\c.TXT(1):a DOS name\r\n"
                   "GONE.TXT(1):missing\r\n"
                   "A.TXT<17>:past the end\r\n"
                   "A.TXT<6>:inside a line\r\n"
                   "A.TXT(4):line past the end\r\n"
                   "Sub(1):a directory\r\n"
                   "LIST_JUMP :never opened\r\n"
                   "\x97\x5c\x92\xe8.TXT(1):named in Shift-JIS, in UTF-8 on the disk\r\n");
    writeFile("予定.txt", "x\r\n");
    ToolRun run = check({"refs.tgl"});
    // Without --files the references are not followed, so a list that is sound in itself passes
    // although several of its entries point nowhere.
    EXPECT_EQ(run.status, 0);
    run = check({"refs.tgl"}, true);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "refs.tgl:5: TAG file \"A.TXT\": file pointer 17 is past the end of the file (17 bytes)\n"
              "refs.tgl:6: TAG file \"A.TXT\": file pointer 6 is inside a line, not at its start; the TAG file "
              "changed after the list was made: make the list again from its line-number form with qev ... -P\n"
              "refs.tgl:7: TAG file \"A.TXT\": line 4 is past the end of the file (3 lines)\n"
              "refs.tgl:4: TAG file \"GONE.TXT\" does not exist (1 entry names it)\n"
              "refs.tgl:8: TAG file \"Sub\" is not a regular file (1 entry names it)\n"
              "1 file checked, 5 problems\n");

    // A binary TAG list remembers each file's time of day.
    EXPECT_EQ(check({"small.kgl"}, true).status, 0);
    struct stat st;
    ASSERT_EQ(::stat("A.TXT", &st), 0);
    // Moves the modification time back by one hour and keeps the access time. A shift of a whole
    // day would not do, as it leaves the time of day the same.
    struct utimbuf times {st.st_atime, st.st_mtime - 3600};
    ASSERT_EQ(::utime("A.TXT", &times), 0);
    run = check({"small.kgl"}, true);
    EXPECT_EQ(run.status, 1);
    // Records 1 and 3 both name A.TXT, yet the change is told once, at the first of them.
    EXPECT_EQ(run.out, "small.kgl:1: TAG file \"A.TXT\" has changed since the list was made; make the list again "
                       "from its line-number form with qev ... -P\n1 file checked, 1 problem\n");
    // A file that is gone is told once, at its first record.
    ASSERT_EQ(::unlink("B.TXT"), 0);
    run = check({"small.kgl"}, true);
    // A.TXT still has its changed time, so this output holds that problem too and is searched, not
    // compared.
    EXPECT_TRUE(contains(run.out, "small.kgl:2: TAG file \"B.TXT\" does not exist (1 entry names it)\n")) << run.out;
}

TEST_F(DamagedLists, FilesTellEachTagFileThatCannotBeUsedOnce) {
    ::unsetenv("QEV_CHECK_UNSET");
    ::setenv("QEV_CHECK_SET", "Sub", 1);
    ASSERT_EQ(::mkdir("Sub", 0755), 0);
    writeFile("Sub/C.TXT", "c\r\n");
    std::string list;
    for (int i = 0; i < 300; ++i) list += i % 3 == 0 ? "GONE.TXT(1):x\r\n" : i % 3 == 1 ? "gone.txt(1):y\r\n" : "A.TXT(9):z\r\n";
    list += "%QEV_CHECK_UNSET%\\C.TXT(1):unset\r\n%QEV_CHECK_SET%\\C.TXT(1):set\r\nSub(1):a folder\r\n";
    list += "%QEV_CHECK_UNSET%\\C.TXT(1):again\r\n";
    writeFile("many.tgl", list);
    ToolRun run = check({"many.tgl"}, true);
    EXPECT_EQ(run.status, 1);
    // The locations past the end are problems of their own entries; a file
    // that cannot be used is one problem, however many entries name it.
    EXPECT_TRUE(contains(run.out, "many.tgl:300: TAG file \"A.TXT\": line 9 is past the end of the file (3 lines)\n"));
    // 100 locations past the end of A.TXT and three files that cannot be used make 103.
    EXPECT_TRUE(contains(run.out,
                         "many.tgl:1: TAG file \"GONE.TXT\" does not exist (200 entries name it)\n"
                         "many.tgl:301: TAG file \"%QEV_CHECK_UNSET%\\C.TXT\" does not exist: its variable "
                         "QEV_CHECK_UNSET is not set (2 entries name it)\n"
                         "many.tgl:303: TAG file \"Sub\" is not a regular file (1 entry names it)\n"
                         "1 file checked, 103 problems\n"))
        << run.out;

    run = check({"many.tgl"}, true, true);
    std::vector<std::string> lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), 104u);
    nlohmann::json gone = nlohmann::json::parse(lines[100]);
    EXPECT_EQ(gone["rule"], "tag-file-missing");
    EXPECT_EQ(gone["entries"], 200);
    EXPECT_EQ(gone["where"]["value"], 1);
    nlohmann::json unset = nlohmann::json::parse(lines[101]);
    EXPECT_EQ(unset["rule"], "tag-file-variable-unset");
    EXPECT_EQ(unset["value"], nlohmann::json::parse(R"({"text":"QEV_CHECK_UNSET"})"));
    EXPECT_EQ(unset["entries"], 2);
    EXPECT_EQ(nlohmann::json::parse(lines[103])["problems"], 103);
    ::unsetenv("QEV_CHECK_SET");
}

TEST_F(DamagedLists, BaseFindsTheTagFilesFromAnotherFolder) {
    ASSERT_EQ(::mkdir("coll", 0755), 0);
    ASSERT_EQ(::mkdir("coll/Docs", 0755), 0);
    writeFile("coll/Docs/Memo.txt", "a\r\nb\r\n");
    writeFile("coll/list.tgl", "DOCS\\MEMO.TXT(2):x\r\nDOCS\\MEMO.TXT(3):past\r\n");
    qev::tool::CheckOptions options;
    options.files = {"coll/list.tgl"};
    options.references = true;
    // From here the names find nothing; from the list's folder they do.
    ToolRun run = runTool([&] { return qev::tool::runCheck(options); });
    EXPECT_TRUE(contains(run.out, "does not exist (2 entries name it)")) << run.out;
    // The three spellings of the folder must give the same result, with and without a slash at the
    // end or "./" in front.
    for (const char* base : {"coll", "coll/", "./coll"}) {
        SCOPED_TRACE(base);
        options.base = base;
        run = runTool([&] { return qev::tool::runCheck(options); });
        EXPECT_EQ(run.out, "coll/list.tgl:2: TAG file \"DOCS\\MEMO.TXT\": line 3 is past the end of the file (2 lines)\n"
                           "1 file checked, 1 problem\n");
    }
    std::string out;
    // The same through the command line, to show that --base reaches the check as the option set
    // by hand does.
    EXPECT_EQ(runQevtool("check --files --base coll coll/list.tgl", &out), 1);
    EXPECT_TRUE(contains(out, "line 3 is past the end")) << out;
}

}  // namespace
}  // namespace qevtest
