// Lists and TAG files written on Linux, in UTF-8.
//
// With -U a UTF-8 list gives byte for byte the output, console text and exit
// status of its Shift-JIS form made by iconv, in every mode and with every
// conversion; a line that does not convert is reported as a broken line and
// passed over. Without -U a list that looks like UTF-8 gets one warning line
// and is read as before; Shift-JIS and ASCII lists get none. TAG files whose
// names are on the disk in UTF-8 are found under the Shift-JIS names of the
// list, for the conversion and for the file time alike.
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace e2e {
namespace {

using qevtest::convertBytes;

const Bytes kBom = "\xEF\xBB\xBF";

// One line of a UTF-8 list. A broken line (one that does not convert) has
// in its place, in the Shift-JIS form, a line that each kind of list refuses
// with a report showing the same text: the report then differs only by its
// message.
struct ListLine {
    Bytes utf8;
    Bytes shown;  // for a broken line, the text its report shows (UTF-8); empty otherwise
};

Bytes shiftJisOf(const Bytes& utf8) {
    Bytes bytes;
    EXPECT_TRUE(convertBytes("UTF-8", "CP932", utf8, &bytes)) << "iconv of " << qevtest::hex(utf8, 60);
    return bytes;
}

// The UTF-8 list, and the Shift-JIS form of it (iconv of each line, or the
// refused line in place of a broken one) as `kind` ('T' or 'I') reads it.
// `ends` gives the line end of each line in turn; the last line has none.
Bytes utf8List(const std::vector<ListLine>& lines, const std::vector<Bytes>& ends, bool bom) {
    Bytes text = bom ? kBom : "";
    for (size_t i = 0; i < lines.size(); ++i)
        text += lines[i].utf8 + (i + 1 < lines.size() ? ends[i % ends.size()] : "");
    return text;
}

Bytes shiftJisList(const std::vector<ListLine>& lines, const std::vector<Bytes>& ends, char kind) {
    Bytes text;
    for (size_t i = 0; i < lines.size(); ++i) {
        const ListLine& line = lines[i];
        Bytes sjisLine = line.shown.empty() ? shiftJisOf(line.utf8) : sjis(line.shown) + (kind == 'T' ? "(" : "");
        text += sjisLine + (i + 1 < lines.size() ? ends[i % ends.size()] : "");
    }
    return text;
}

// The Shift-JIS run's standard output with each report of a stand-in line
// turned into the report of the broken line.
Bytes withBrokenReports(Bytes out, const std::vector<ListLine>& lines, char kind) {
    const Bytes refused = sjis(kind == 'T' ? "（行番号不正）" : "（コマンド不正）");
    const Bytes broken = sjis("（文字コード不正）");
    for (const ListLine& line : lines) {
        if (line.shown.empty()) continue;
        const Bytes from = refused + sjis(line.shown).substr(0, 45) + "\n";
        size_t at = out.find(from);
        EXPECT_NE(at, Bytes::npos) << "no report for " << line.shown;
        if (at != Bytes::npos) out.replace(at, from.size(), broken + sjis(line.shown).substr(0, 45) + "\n");
    }
    return out;
}

Bytes times(const Bytes& text, int n) {
    Bytes out;
    for (int i = 0; i < n; ++i) out += text;
    return out;
}

const std::vector<ListLine> kTagLines = {
    {"資料\\議事.TXT(2):二行目の決定", ""},
    {"DOC.TXT(3):ﾃﾞｰﾀ ｶﾀｶﾅ 半角", ""},
    {"; コメント行 (1)", ""},
    {"", ""},
    {"DOC.TXT<9> 表示 ソフト 能力", ""},
    {"bad名前\xFF 壊れた行", "bad名前"},
    {"資料\\議事.txt 1 :予定", ""},
    {"ｷｰ.TXT(9", ""},
    {Bytes(2500, 'L') + "\xF0\x9F\x98\x80", Bytes(60, 'L')},  // a character Shift-JIS lacks
    // Longer than the line buffer in Shift-JIS: the second piece is a line of
    // its own, and begins with the trail byte of the last character.
    {"DOC.TXT(1):x" + times("二", 994) + ":tail", ""},
    // Longer than the line buffer in UTF-8 only: one line.
    {"DOC.TXT(2):" + times("漢", 900), ""},
    {"壊\xED\xA0\x80", "壊"},
    {"DOC.TXT(1):最後", ""},
};

const std::vector<ListLine> kIndexLines = {
    {"決定 = 資料\\議事.TXT (2)", ""},
    {"ﾃﾞｰﾀ = DOC.TXT <9> 残りの 文", ""},
    {"; 注釈 = DOC.TXT (1)", ""},
    {"", ""},
    {"キー", ""},
    {"bad名前\xC0\xAF", "bad名前"},
    {"$名前 = 値", ""},
    {"表示 = 資料\\議事.txt", ""},
    {"長い = DOC.TXT (1) " + times("字", 1200), ""},
    {"幅 = DOC.TXT (2) " + times("漢", 900), ""},
    {Bytes(60, 'K') + "\xE2\x82", Bytes(60, 'K')},
    {"最後 = DOC.TXT (3)", ""},
};

TEST(Utf8Lists, MinusUConvertsAsTheShiftJisFormIconvMakes) {
    Scratch scratch;
    scratch.write("DOC.TXT", "first\r\nsecond\r\nthird\r\n");
    scratch.mkdir(sjis("資料"));
    scratch.write(sjis("資料/議事.TXT"), sjis("一行目\r\n二行目\r\n"));
    scratch.touch("DOC.TXT", 1589723131);
    scratch.touch(sjis("資料/議事.TXT"), 1589723132);
    struct Form {
        const char* name;
        std::vector<Bytes> ends;
        bool bom;
    };
    const Form forms[] = {{"LF", {"\n"}, false}, {"CR LF and LF, byte order mark", {"\r\n", "\n"}, true}};
    for (const Form& form : forms)
    for (const char* mode : {"TTT", "TTI", "TBT", "TBI", "ITT", "ITI", "IBT", "IBI"}) {
        const char kind = mode[0];
        const std::vector<ListLine>& lines = kind == 'T' ? kTagLines : kIndexLines;
        for (const char* option : {"", "-L", "-P"}) {
            std::string label = std::string(form.name) + ": " + mode + (*option ? " " : "") + option;
            SCOPED_TRACE(label);
            std::vector<std::string> args = {mode, "IN.LST", "OUT.LST"};
            if (*option) args.push_back(option);
            scratch.write("IN.LST", shiftJisList(lines, form.ends, kind));
            RunResult shiftJis = scratch.run(args, {"OUT.LST"});
            Bytes shiftJisOutput = scratch.read("OUT.LST");
            scratch.write("IN.LST", utf8List(lines, form.ends, form.bom));
            args.push_back("-U");
            RunResult utf8 = scratch.run(args, {"OUT.LST"});
            EXPECT_EQ(shiftJis.status, 0);
            EXPECT_EQ(utf8.status, shiftJis.status);
            expectBytes(label + ": output", shiftJisOutput, scratch.read("OUT.LST"));
            expectBytes(label + ": stdout", withBrokenReports(shiftJis.out, lines, kind), utf8.out);
            expectBytes(label + ": stderr", shiftJis.err, utf8.err);
        }
    }
}

// The Shift-JIS form of a list without broken lines is what iconv(1) makes
// of the whole file, and -U gives the same: the list above is not a picture
// of our own making.
TEST(Utf8Lists, TheShiftJisFormIsWhatIconvMakesOfTheWholeFile) {
    std::vector<ListLine> lines;
    for (const ListLine& line : kTagLines)
        if (line.shown.empty()) lines.push_back(line);
    Bytes whole;
    ASSERT_TRUE(convertBytes("UTF-8", "CP932", utf8List(lines, {"\n"}, false), &whole));
    expectBytes("the Shift-JIS form", whole, shiftJisList(lines, {"\n"}, 'T'));
}

// Every character of Shift-JIS (ASCII, half-width katakana, every double-byte
// code that has a UTF-8 form, the NEC and IBM duplicates included) in the
// comments of a UTF-8 list converts with -U to the bytes iconv gives for it.
TEST(Utf8Lists, EveryShiftJisCharacterConvertsAsIconvConvertsIt) {
    Bytes characters;
    for (int c = 0x20; c < 0x7F; ++c) characters += static_cast<char>(c);
    for (int c = 0xA1; c <= 0xDF; ++c) characters += static_cast<char>(c);
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead > 0x9F && lead < 0xE0) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            const Bytes pair{static_cast<char>(lead), static_cast<char>(trail)};
            Bytes utf8;
            if (convertBytes("CP932", "UTF-8", pair, &utf8)) characters += pair;
        }
    }
    Bytes utf8Characters;
    ASSERT_TRUE(convertBytes("CP932", "UTF-8", characters, &utf8Characters));
    // Lines of about 150 characters, cut between characters.
    Bytes list;
    size_t at = 0;
    while (at < utf8Characters.size()) {
        size_t end = std::min(utf8Characters.size(), at + 450);
        while (end < utf8Characters.size() && (static_cast<unsigned char>(utf8Characters[end]) & 0xC0) == 0x80) ++end;
        list += "A.TXT(1):" + utf8Characters.substr(at, end - at) + "\n";
        at = end;
    }
    Bytes shiftJisForm;
    ASSERT_TRUE(convertBytes("UTF-8", "CP932", list, &shiftJisForm));
    Scratch scratch;
    scratch.write("IN.TGL", shiftJisForm);
    RunResult shiftJis = scratch.run({"TTT", "IN.TGL", "OUT.TXT"}, {"OUT.TXT"});
    const Bytes shiftJisOutput = scratch.read("OUT.TXT");
    scratch.write("IN.TGL", list);
    RunResult utf8 = scratch.run({"TTT", "IN.TGL", "OUT.TXT", "-U"}, {"OUT.TXT"});
    EXPECT_EQ(utf8.status, 0);
    EXPECT_EQ(utf8.out.find(sjis("文字コード不正")), Bytes::npos) << "no broken line";
    expectBytes("output", shiftJisOutput, scratch.read("OUT.TXT"));
    expectBytes("stdout", shiftJis.out, utf8.out);
}

Bytes utf8Warning(const std::string& name) {
    return kErase + sjis("   入力ﾌｧｲﾙ：") + name + sjis(" はUTF-8のようです. (-U でUTF-8として読みます)") + "\n";
}

// Without -U a list that looks like UTF-8 gets the warning right after the
// summary and is read exactly as before: its bytes go to the output as they
// are. -U, and a binary input, have no warning.
TEST(Utf8Lists, ListThatLooksLikeUtf8IsWarnedAboutAndReadAsBefore) {
    Scratch scratch;
    struct Case {
        const char* name;
        Bytes list;
        Bytes outputLine;
    };
    const Case cases[] = {
        {"UTF-8", "A.TXT(1):二行目\n", "A.TXT (0000001) :二行目"},
        {"byte order mark", kBom + "A.TXT(1):x\r\n", kBom + "A.TXT (0000001) :x"},
        {"byte order mark before Shift-JIS", kBom + sjis("A.TXT(1):表示") + "\r\n", kBom + "A.TXT (0000001) :" + sjis("表示")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scratch.write("IN.TGL", c.list);
        RunResult r = scratch.run({"TTT", "IN.TGL", "OUT.TXT"}, {"OUT.TXT"});
        EXPECT_EQ(r.status, 0);
        expectBytes("stderr", banner() + summary(tagKind(), "IN.TGL", tagKind(), "OUT.TXT") + utf8Warning("IN.TGL") +
                                  successTail(), r.err);
        expectBytes("output", tagListComment() + crlf({c.outputLine}), scratch.read("OUT.TXT"));
        const Bytes tagFile = c.outputLine.substr(0, c.outputLine.find(' '));
        expectBytes("stdout", progressLine() + runningCount(1, tagFile) + doneLine(1), r.out);

        r = scratch.run({"TTT", "IN.TGL", "OUT.TXT", "/u"}, {"OUT.TXT"});
        EXPECT_EQ(r.status, 0);
        expectBytes("stderr with -U", successErr(tagKind(), "IN.TGL", tagKind(), "OUT.TXT"), r.err);
    }

    // An index too; the name is the one typed.
    scratch.mkdir("sub");
    scratch.write("sub/in.idx", "決定 = A.TXT (1)\n");
    RunResult r = scratch.run({"ITI", "./sub/in.idx", "OUT.TXT"}, {"OUT.TXT"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find(summary(indexKind(), "./sub/in.idx", indexKind(), "OUT.TXT") + utf8Warning("./sub/in.idx")),
              Bytes::npos);

    // A binary TAG list whose names are UTF-8 is read as it is, with or without -U.
    scratch.write("IN.TGL", "資料\\議事.TXT<0>:決定\n");
    ASSERT_EQ(scratch.run({"TBT", "IN.TGL", "OUT.KGL"}, {"OUT.KGL"}).status, 0);
    RunResult plain = scratch.run({"TTT", "OUT.KGL", "OUT.TXT"}, {"OUT.TXT"});
    const Bytes plainOutput = scratch.read("OUT.TXT");
    RunResult minusU = scratch.run({"TTT", "OUT.KGL", "OUT.TXT", "-U"}, {"OUT.TXT"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(minusU.status, 0);
    expectBytes("binary input: stderr", successErr(batchKind(), "OUT.KGL", tagKind(), "OUT.TXT"), plain.err);
    expectBytes("binary input with -U: stderr", plain.err, minusU.err);
    expectBytes("binary input with -U: output", plainOutput, scratch.read("OUT.TXT"));
    EXPECT_NE(plainOutput.find("資料\\議事.TXT <0000000> :決定"), Bytes::npos);
}

// On a UTF-8 terminal the warning and the report of a broken line read in
// UTF-8, the names from the command line and the list included.
TEST(Utf8Lists, WarningAndBrokenLineReadOnAUtf8Terminal) {
    if (!haveUtf8Locale()) GTEST_SKIP() << kUtf8Locale << " is not installed";
    Scratch scratch;
    scratch.mkdir("docs");
    scratch.write("docs/readme.txt", "one\r\ntwo\r\n");
    scratch.write("my.tgl", "docs\\readme.txt(2):二行目\n");
    RunOptions options;
    options.args = {"TTT", "my.tgl", "out.txt", "-P"};
    options.env = {{"LC_ALL", kUtf8Locale}, {"LANG", kUtf8Locale}};
    options.outputs = {"out.txt"};
    options.terminal = RunOptions::Terminal::StdoutAndStderr;
    RunResult r = scratch.run(options);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.terminal.find("書込TAGﾌｧｲﾙ名：out.txt\n\n\x1b[2K\x1b[80D   入力ﾌｧｲﾙ：my.tgl はUTF-8のようです. "
                              "(-U でUTF-8として読みます)\n"),
              Bytes::npos)
        << r.terminal;
    scratch.write("my.tgl", "docs\\readme.txt(2):二行目\nbad名前\xFF\n");
    options.args.push_back("-U");
    r = scratch.run(options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.terminal.find("UTF-8のようです"), Bytes::npos);
    EXPECT_NE(r.terminal.find("ERORR:00002（文字コード不正）bad名前\n"), Bytes::npos) << r.terminal;
    expectBytes("output", tagListComment() + crlf({sjis("docs\\readme.txt <0000005> :二行目")}), scratch.read("out.txt"));
}

// Real Shift-JIS lists (kanji, kana, half-width katakana, trail bytes 0x5C)
// and ASCII lists get no warning.
TEST(Utf8Lists, ShiftJisAndAsciiListsGetNoWarning) {
    Scratch scratch;
    const char* const lists[] = {
        "資料\\議事.TXT(12):決定事項と表示の確認\r\nDOC.TXT(1):ひらがな カタカナ\r\n",
        "ﾃﾞｰﾀ.TXT(1):ﾌｧｲﾙ行情報取得中...\r\nｲﾝﾃﾞｯｸｽ.TXT<3>:ﾊﾞｲﾅﾘｰ形式\r\n",
        "ソフト\\表示\\能力.TXT(1):予定 十 構\r\n",
        "A.TXT(1):plain ASCII\r\nB.TXT(2)\r\n",
    };
    for (const char* utf8 : lists) {
        SCOPED_TRACE(utf8);
        scratch.write("IN.TGL", sjis(utf8));
        RunResult r = scratch.run({"TTT", "IN.TGL", "OUT.TXT"}, {"OUT.TXT"});
        EXPECT_EQ(r.status, 0);
        expectBytes("stderr", successErr(tagKind(), "IN.TGL", tagKind(), "OUT.TXT"), r.err);
    }
}

// A collection whose TAG file names are on the disk in UTF-8, named by a list
// in Shift-JIS, converts exactly as the same collection with Shift-JIS names:
// line numbers to pointers and back, and the file times of a binary TAG
// list. The outputs keep the names as the list gives them.
TEST(Utf8Lists, TagFilesWithUtf8NamesOnTheDiskAreFoundUnderTheirShiftJisNames) {
    const Bytes list = sjis("資料\\議事.TXT(2):二行目\r\n資料\\ﾃﾞｰﾀ\\表.txt(3)\r\nDOC.TXT(1)\r\n");
    const char* const folders[] = {"資料", "資料/ﾃﾞｰﾀ"};
    const char* const files[] = {"資料/議事.txt", "資料/ﾃﾞｰﾀ/表.TXT"};
    Scratch utf8Names;
    Scratch shiftJisNames;
    for (Scratch* scratch : {&utf8Names, &shiftJisNames}) {
        const bool utf8 = scratch == &utf8Names;
        for (const char* folder : folders) scratch->mkdir(utf8 ? Bytes(folder) : sjis(folder));
        time_t when = 1589723131;
        for (const char* file : files) {
            const Bytes name = utf8 ? Bytes(file) : sjis(file);
            scratch->write(name, "one\r\ntwo\r\nthree\r\n");
            scratch->touch(name, when += 62);
        }
        scratch->write("DOC.TXT", "x\r\n");
        scratch->write("IN.TGL", list);
    }
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"TTT", "-P"}, {"TBT"}, {"TTI", "-L"}}) {
        SCOPED_TRACE(args[0]);
        std::vector<std::string> full = {args[0], "IN.TGL", "OUT.LST"};
        full.insert(full.end(), args.begin() + 1, args.end());
        RunResult fromShiftJis = shiftJisNames.run(full, {"OUT.LST"});
        RunResult fromUtf8 = utf8Names.run(full, {"OUT.LST"});
        EXPECT_EQ(fromUtf8.status, 0);
        EXPECT_EQ(fromUtf8.status, fromShiftJis.status);
        expectBytes("output", shiftJisNames.read("OUT.LST"), utf8Names.read("OUT.LST"));
        expectBytes("stdout", fromShiftJis.out, fromUtf8.out);
        expectBytes("stderr", fromShiftJis.err, fromUtf8.err);
        EXPECT_EQ(fromUtf8.err.find(sjis("変換できませんでした")), Bytes::npos) << "every entry converted";
    }
    RunResult r = utf8Names.run({"TTT", "IN.TGL", "OUT.TXT", "-P"}, {"OUT.TXT"});
    EXPECT_EQ(r.status, 0);
    expectBytes("names as listed", tagListComment() + crlf({sjis("資料\\議事.TXT <0000005> :二行目"),
                                                            sjis("資料\\ﾃﾞｰﾀ\\表.txt <0000010>"), "DOC.TXT <0000000>"}),
                utf8Names.read("OUT.TXT"));

    // The usual Linux case: the list in UTF-8 too, read with -U.
    utf8Names.write("IN.TGL", "資料\\議事.TXT(2):二行目\n資料\\ﾃﾞｰﾀ\\表.txt(3)\nDOC.TXT(1)\n");
    r = utf8Names.run({"TTT", "IN.TGL", "OUT2.TXT", "-P", "-U"});
    EXPECT_EQ(r.status, 0);
    expectBytes("UTF-8 list with -U", utf8Names.read("OUT.TXT"), utf8Names.read("OUT2.TXT"));
}

// A name that exists in both spellings is the Shift-JIS one, for the
// conversion and for the file time.
TEST(Utf8Lists, NameInBothSpellingsTakesTheShiftJisOne) {
    Scratch scratch;
    scratch.write(sjis("予定.TXT"), "a\r\nbb\r\nccc\r\n");
    scratch.write("予定.TXT", "aaaaaa\r\nb\r\nc\r\n");
    time_t shiftJisTime = scratch.touch(sjis("予定.TXT"), 1589723131);
    scratch.touch("予定.TXT", 1589723131 + 3600);
    scratch.write("IN.TGL", sjis("予定.TXT(3):x\r\n"));
    RunResult r = scratch.run({"TTT", "IN.TGL", "OUT.TXT", "-P"});
    EXPECT_EQ(r.status, 0);
    expectBytes("output", tagListComment() + crlf({sjis("予定.TXT <0000007> :x")}), scratch.read("OUT.TXT"));
    r = scratch.run({"TBT", "IN.TGL", "OUT.KGL"});
    EXPECT_EQ(r.status, 0);
    const Bytes kgl = scratch.read("OUT.KGL");
    const Bytes entry = sjis("予定.TXT") + '\0';
    ASSERT_EQ(kgl.compare(16, entry.size(), entry), 0) << qevtest::hex(kgl, 40);
    EXPECT_EQ(readLe16(kgl, 16 + entry.size()), dosTime(shiftJisTime));
}

}  // namespace
}  // namespace e2e
