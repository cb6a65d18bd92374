// places: every form of list gives the same places, PATH:LINE:TEXT, for its
// TAG files found as qev finds them and its file pointers turned into the
// lines that hold them; a list through a pipe gives what the file gives; an
// editor that reads the places lands on the right file and line.
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include "system/platform.h"
#include "tool/places.h"
#include "tool/tool_support.h"

namespace qevtest {
namespace {

ToolRun places(const qev::tool::ListsOptions& lists, bool raw = false) {
    qev::tool::PlacesOptions options;
    options.lists = lists;
    return runTool([&] { return qev::tool::runPlaces(options); }, false, raw);
}

ToolRun places(std::vector<std::string> lists, bool raw = false) {
    qev::tool::ListsOptions options;
    options.lists = std::move(lists);
    return places(options, raw);
}

// The environment variable a list's %NAME% names, for the life of a test.
class EnvironmentGuard {
public:
    EnvironmentGuard(const char* name, const char* value) : name_(name) { ::setenv(name, value, 1); }
    ~EnvironmentGuard() { ::unsetenv(name_); }
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

private:
    const char* name_;
};

// Docs/Memo.txt holds three lines of four bytes (starts 0, 4, 8; 12 bytes
// in all), Docs/Sub/Notes.TXT two; the lists name them in DOS form, in
// every letter case and through %PLACES_DIR%.
class Places : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.ok());
        ASSERT_EQ(::mkdir("Docs", 0755), 0);
        ASSERT_EQ(::mkdir("Docs/Sub", 0755), 0);
        scratch.write("Docs/Memo.txt", "aa\r\nbb\r\ncc\r\n");
        scratch.write("Docs/Sub/Notes.TXT", "one\ntwo\n");
    }

    ScratchDir scratch{true, "qev-places-"};
    EnvironmentGuard dir{"PLACES_DIR", "docs"};
};

// A line number, a pointer at a line start, inside a line, at the end of the
// file and past it, a line number past the end and line 0, an entry without
// a location, a missing file and a LIST_JUMP.
const std::string kTagList = sjis(
    "; the places of a TAG list\r\n"
    "DOCS\\MEMO.TXT(2):second line\r\n"
    "docs\\memo.txt<0>:start\r\n"
    "%PLACES_DIR%\\memo.txt<5>:inside\r\n"
    "Docs\\Memo.Txt<8>:決定事項\r\n"
    "docs\\memo.txt<12>:end of file\r\n"
    "docs\\MEMO.txt<99>:past the end\r\n"
    "DOCS\\MEMO.TXT(7):line past the end\r\n"
    "DOCS\\MEMO.TXT(0):line 0\r\n"
    "DOCS\\SUB\\NOTES.TXT:no location\r\n"
    "DOCS\\GONE.TXT(3):gone\r\n"
    "LIST_JUMP:OTHER.KGL\r\n"
    "docs\\gone.txt<4>:gone too\r\n");

const std::string kTagPlaces = sjis(
    "Docs/Memo.txt:2:1:second line\n"
    "Docs/Memo.txt:1:1:start\n"
    "Docs/Memo.txt:2:2:inside\n"
    "Docs/Memo.txt:3:1:決定事項\n"
    "Docs/Memo.txt:4:1:end of file\n"
    "Docs/Memo.txt:4:1:past the end\n"
    "Docs/Memo.txt:7:1:line past the end\n"
    "Docs/Memo.txt:1:1:line 0\n"
    "Docs/Sub/Notes.TXT:1:1:no location\n");

// A binary TAG list holds pointers only: the line past the end became the
// end of the file.
std::string binaryPlaces() {
    std::string places = kTagPlaces;
    const std::string line = ":7:1:line past the end";
    return places.replace(places.find(line), line.size(), ":4:1:line past the end");
}

const std::string kLeftOut = "qevtool: places: 2 entries left out, TAG file not found (the first: DOCS\\GONE.TXT)\n";

TEST_F(Places, EveryFormOfTagListGivesTheSamePlaces) {
    scratch.write("list.tgl", kTagList);
    ASSERT_EQ(runQev("TBT list.tgl list.kgl"), 0);
    // The same places from the list qev writes with line numbers.
    ASSERT_EQ(runQev("TTT list.tgl lines.txt -L"), 0);
    // A line number has no column: the pointer inside a line is column 1 there.
    std::string linePlaces = kTagPlaces;
    linePlaces.replace(linePlaces.find(":2:2:inside"), 11, ":2:1:inside");
    for (const char* list : {"list.tgl", "list.kgl", "lines.txt"}) {
        ToolRun run = places({list});
        const std::string name = list;
        EXPECT_EQ(run.status, 1) << list;
        EXPECT_EQ(run.out, name == "list.kgl" ? binaryPlaces() : name == "lines.txt" ? linePlaces : kTagPlaces)
            << list << "\n" << run.out;
        EXPECT_EQ(run.err, kLeftOut) << list;
    }
}

TEST_F(Places, IndexEntriesShowTheirKeyAndRest) {
    const std::string index = sjis(
        "SECOND = DOCS\\MEMO.TXT(2) :second line\r\n"
        "Start = docs\\memo.txt<0>\r\n"
        "Inside = %PLACES_DIR%\\memo.txt<5> 残り\r\n"
        "Past = Docs\\Memo.Txt<99>\r\n"
        ">Notes = DOCS\\SUB\\NOTES.TXT\r\n"
        "Gone = DOCS\\GONE.TXT(3)\r\n");
    scratch.write("list.idx", index);
    ToolRun run = places({"list.idx"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, sjis("Docs/Memo.txt:2:1:SECOND : :second line\n"
                            "Docs/Memo.txt:1:1:Start\n"
                            "Docs/Memo.txt:2:2:Inside : 残り\n"
                            "Docs/Memo.txt:4:1:Past\n"
                            "Docs/Sub/Notes.TXT:1:1:>Notes\n"))
        << run.out;
    EXPECT_EQ(run.err, "qevtool: places: 1 entry left out, TAG file not found (the first: DOCS\\GONE.TXT)\n");

    // A binary index holds the keys upper-cased, in the order of its table.
    ASSERT_EQ(runQev("IBI list.idx list.bdx"), 0);
    run = places({"list.bdx"});
    EXPECT_EQ(run.status, 1);
    std::vector<std::string> lines = linesOf(run.out);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"Docs/Memo.txt:1:1:START", "Docs/Memo.txt:2:1:SECOND",
                                               "Docs/Memo.txt:2:2:INSIDE", "Docs/Memo.txt:4:1:PAST",
                                               "Docs/Sub/Notes.TXT:1:1:>NOTES"}))
        << run.out;
}

// Entries that alternate between three files, with pointers and line numbers:
// each file is looked up and measured once, not once for every entry.
TEST_F(Places, EachTagFileIsReadOnce) {
    // A name longer than 60 bytes, too.
    const std::string deep = "Docs/" + std::string(70, 'd');
    ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
    scratch.write(deep + "/deep.txt", "x\ny\n");
    std::string list;
    for (int i = 0; i < 50; ++i)
        list += "docs\\memo.txt<5>:a\r\nDOCS\\SUB\\NOTES.TXT<4>:b\r\nDocs\\Memo.txt(1):c\r\nDocs\\" +
                std::string(70, 'd') + "\\deep.txt<2>:d\r\n";
    scratch.write("list.tgl", list);
    OpsGuard guard;
    static int opens = 0;
    opens = 0;
    qev::platform::ops().open = [](const char* path, qev::platform::OpenMode mode) {
        if (std::string(path).find("Docs/") != std::string::npos) ++opens;
        return qev::platform::systemOps().open(path, mode);
    };
    ToolRun run = places({"list.tgl"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(linesOf(run.out).size(), 200u);
    EXPECT_EQ(linesOf(run.out)[3], deep + "/deep.txt:2:1:d");
    // Found once and measured once, each of the three.
    EXPECT_EQ(opens, 6);
}

// A collection whose Shift-JIS names were written to disk in UTF-8: the
// place names the file as it is on disk; a name that exists in both
// spellings takes the Shift-JIS one.
TEST_F(Places, NamesAreFoundUnderTheirUtf8SpellingOnDisk) {
    ASSERT_EQ(::mkdir("資料", 0755), 0);
    scratch.write("資料/議事.txt", "a\nb\n");
    scratch.write("両方.txt", "a\n");
    scratch.write(sjis("両方.txt"), "a\n");
    scratch.write("list.tgl", sjis("資料\\議事.TXT(2):utf-8\r\n両方.txt(1):both\r\n"));
    ToolRun run = places({"list.tgl"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "資料/議事.txt:2:1:utf-8\n" + sjis("両方.txt") + ":1:1:both\n");
}

TEST_F(Places, PathsAreRelativeBelowTheCurrentDirectoryAndAbsoluteElsewhere) {
    std::string real;
    ASSERT_TRUE(qev::platform::physicalPath(".", &real));
    std::string dosReal = real;
    for (char& c : dosReal)
        if (c == '/') c = '\\';
    ASSERT_EQ(::mkdir("work", 0755), 0);
    scratch.write("work/list.tgl", dosReal + "\\DOCS\\MEMO.TXT(1):absolute below\r\n"
                                             "..\\docs\\memo.txt(2):up\r\n"
                                             ".\\..\\WORK\\..\\Docs\\.\\Sub\\notes.txt(1):up and down\r\n");
    scratch.write("work/here.txt", "x\n");
    scratch.write("work/list2.tgl", dosReal + "\\work\\HERE.TXT(1):absolute below\r\n"
                                              ".\\here.txt(1):dot\r\n");
    ASSERT_EQ(::chdir("work"), 0);
    ToolRun run = places({"list.tgl", "list2.tgl"});
    ASSERT_EQ(::chdir(".."), 0);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, real + "/Docs/Memo.txt:1:1:absolute below\n" + real + "/Docs/Memo.txt:2:1:up\n" + real +
                           "/Docs/Sub/Notes.TXT:1:1:up and down\n"
                           "here.txt:1:1:absolute below\n"
                           "here.txt:1:1:dot\n");
}

// A collection in another folder: its names are found from --base, and the
// places open from the current directory, below it or not.
TEST_F(Places, BaseFindsTheNamesFromAnotherFolder) {
    ASSERT_EQ(::mkdir("w", 0755), 0);
    ASSERT_EQ(::mkdir("w/coll", 0755), 0);
    ASSERT_EQ(::mkdir("w/coll/DOCS", 0755), 0);
    scratch.write("w/coll/DOCS/memo.TXT", "x\r\ny\r\n");
    std::string real;
    ASSERT_TRUE(qev::platform::physicalPath(".", &real));
    scratch.write("w/coll/list.tgl", "docs\\Memo.txt(2):there\r\n"
                                     "%PLACES_DIR%\\memo.txt<3>:through a variable\r\n"
                                     "DOCS\\SUB\\NOTES.TXT(1):only here\r\n" +
                                         real + "\\DOCS\\MEMO.TXT(3):absolute\r\n");
    qev::tool::ListsOptions options;
    options.lists = {"w/coll/list.tgl"};
    options.base = "w/coll";
    ToolRun run = places(options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "w/coll/DOCS/memo.TXT:2:1:there\n"
                       "w/coll/DOCS/memo.TXT:2:1:through a variable\n"
                       "Docs/Memo.txt:3:1:absolute\n");
    EXPECT_EQ(run.err,
              "qevtool: places: 1 entry left out, TAG file not found (the first: DOCS\\SUB\\NOTES.TXT)\n");

    // From inside the collection, a base that goes up.
    ASSERT_EQ(::chdir("w/coll"), 0);
    options.lists = {"list.tgl"};
    options.base = "../..";
    run = places(options);
    ASSERT_EQ(::chdir("../.."), 0);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, real + "/Docs/Memo.txt:2:1:there\n" + real + "/Docs/Memo.txt:1:4:through a variable\n" + real +
                           "/Docs/Sub/Notes.TXT:1:1:only here\n" + real + "/Docs/Memo.txt:3:1:absolute\n");

    options.lists = {"w/coll/list.tgl"};
    options.base = "w/coll/list.tgl";
    run = places(options);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "qevtool: places: --base w/coll/list.tgl: no folder\n");
}

// A list typed in UTF-8: read as UTF-8 with -U, told without it; and a
// text index that the guess takes for a TAG list, read as one with --as.
TEST_F(Places, Utf8ListsAndTheKindOfAList) {
    scratch.write("utf8.tgl", "DOCS\\MEMO.TXT(2):決定\nDOCS\\MEMO.TXT<9>:次\n");
    qev::tool::ListsOptions options;
    options.lists = {"utf8.tgl"};
    options.utf8 = true;
    ToolRun run = places(options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, sjis("Docs/Memo.txt:2:1:決定\nDocs/Memo.txt:3:2:次\n"));
    EXPECT_EQ(run.err, "");

    options.utf8 = false;
    run = places(options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Docs/Memo.txt:2:1:決定\nDocs/Memo.txt:3:2:次\n");
    EXPECT_EQ(run.err, "qevtool: utf8.tgl: looks like UTF-8, read as Shift-JIS; -U reads it as UTF-8\n");

    scratch.write("keys.idx", "f(x) = DOCS\\MEMO.TXT(2)\r\nURL:x = DOCS\\MEMO.TXT<4>\r\n");
    options.lists = {"keys.idx"};
    options.kind = qev::tool::TextKind::Index;
    run = places(options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Docs/Memo.txt:2:1:f(x)\nDocs/Memo.txt:2:1:URL:x\n");
}

TEST_F(Places, TextsFollowTheLocaleAndControlBytesAreEscaped) {
    scratch.write("list.tgl", sjis("DOCS\\MEMO.TXT(1):決定\x1b[31m\tend\r\n"));
    const std::string shownSjis = sjis("Docs/Memo.txt:1:1:決定\\x1B[31m\tend\n");
    {
        LocaleGuard utf8("C.UTF-8");
        ToolRun run = places({"list.tgl"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "Docs/Memo.txt:1:1:決定\\x1B[31m\tend\n");
        run = places({"list.tgl"}, true);
        EXPECT_EQ(run.out, shownSjis);
    }
    EXPECT_EQ(places({"list.tgl"}).out, shownSjis);
}

TEST_F(Places, ListsThatCannotBeReadAreTroubleAndTheOthersArePlaced) {
    scratch.write("list.tgl", kTagList);
    ASSERT_EQ(runQev("TBT list.tgl list.kgl"), 0);
    std::string kgl = readFile("list.kgl");
    scratch.write("cut.kgl", kgl.substr(0, kgl.size() - 10));
    scratch.write("empty.tgl", "");

    ToolRun run = places({"empty.tgl"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");

    run = places({"nosuch.tgl", "list.tgl", "cut.kgl"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out.substr(0, kTagPlaces.size()), kTagPlaces);
    std::vector<std::string> errors = linesOf(run.err);
    ASSERT_EQ(errors.size(), 3u) << run.err;
    EXPECT_EQ(errors[0].rfind("qevtool: nosuch.tgl: cannot be opened", 0), 0u) << errors[0];
    EXPECT_EQ(errors[1].rfind("qevtool: cut.kgl: ", 0), 0u) << errors[1];
    EXPECT_EQ(errors[2].rfind("qevtool: places: ", 0), 0u) << errors[2];
    EXPECT_TRUE(errors[2].ends_with(" entries left out, TAG file not found (the first: DOCS\\GONE.TXT)")) << errors[2];

    // A line that is no entry is named and counted as not placed.
    scratch.write("bad.tgl", "DOCS\\MEMO.TXT(1x):bad\r\nDOCS\\MEMO.TXT(3):good\r\n");
    run = places({"bad.tgl"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Docs/Memo.txt:3:1:good\n");
    EXPECT_EQ(run.err, "qevtool: bad.tgl:1: not an entry, passed over\n");
}

TEST_F(Places, ListsThroughPipesGiveWhatTheirFilesGive) {
    scratch.write("list.tgl", kTagList);
    ASSERT_EQ(runQev("TBT list.tgl list.kgl"), 0);
    for (const char* list : {"list.tgl", "list.kgl"}) {
        const std::string expected = list == std::string("list.kgl") ? binaryPlaces() : kTagPlaces;
        std::string out;
        EXPECT_EQ(runQevtool("places -", &out, std::string("cat ") + list + " | "), 1) << list;
        EXPECT_EQ(out, expected) << list;
        const std::string substituted =
            std::string("bash -c '") + QEVTOOL_BINARY_PATH + " places <(cat " + list + ") >out.txt 2>/dev/null'";
        EXPECT_EQ(WEXITSTATUS(std::system(substituted.c_str())), 1) << list;
        EXPECT_EQ(readFile("out.txt"), expected) << list;
    }
    std::string out;
    EXPECT_EQ(runQevtool("places - -", &out, "cat list.tgl | "), 2);
    EXPECT_EQ(out, "");
}

// The first vim on the path that reads a list of places (-q) and runs a
// script: the tiny builds cannot.
std::string placesEditor() {
    for (const char* name : {"vim", "vi"}) {
        std::string command = std::string("command -v ") + name + " >/dev/null 2>&1 && " + name +
                              " --version 2>/dev/null | grep -q '+quickfix' && " + name +
                              " --version 2>/dev/null | grep -q '+eval'";
        if (std::system(command.c_str()) == 0) return name;
    }
    return "";
}

// Where the editor lands for each place of places.txt, one line
// FILE:LINE:COLUMN each, read with its default settings and `settings`.
std::string landings(const std::string& editor, const std::string& locale, const std::string& settings) {
    const std::string script = settings +
                               "set hidden | let r = [] | for i in range(1, len(getqflist())) | silent exe 'cc ' . i | "
                               "call add(r, expand('%:.') . ':' . line('.') . ':' . col('.')) | endfor | "
                               "call writefile(r, 'landed.txt') | qa!";
    const std::string command = "LC_ALL=" + locale + " " + editor + " -es -N -u NONE -i NONE -q places.txt -c \"" +
                                script + "\" </dev/null";
    std::remove("landed.txt");
    if (std::system(command.c_str()) != 0) return "(" + command + " failed)";
    return readFile("landed.txt");
}

// Texts that a list of places could take for a part of the place (empty,
// digits and colons, tabs, quotes), and pointers into a line of Shift-JIS
// text, whose columns differ between its own bytes and its UTF-8 form.
TEST_F(Places, AnEditorLandsOnTheFileLineAndColumnOfEachPlace) {
    const std::string editor = placesEditor();
    if (editor.empty()) GTEST_SKIP() << "no vim with +quickfix and +eval (Debian: the vim package)";
    // Line 1: 会議 (4 bytes), a tab, の記録, CR LF; line 2 begins at 13.
    scratch.write("Docs/Jp.txt", sjis("会議\tの記録\r\n二行目です\r\n"));
    struct Case {
        const char* entry;  // a line of the TAG list, in UTF-8
        const char* utf8;   // where the editor lands from the places in UTF-8
        const char* raw;    // and from those with --raw, in the file's own bytes
    };
    const Case cases[] = {
        {"DOCS\\MEMO.TXT(2):", "Docs/Memo.txt:2:1", "Docs/Memo.txt:2:1"},
        {"DOCS\\MEMO.TXT(3):12:30 打合せ", "Docs/Memo.txt:3:1", "Docs/Memo.txt:3:1"},
        {"DOCS\\MEMO.TXT<5>:9:", "Docs/Memo.txt:2:2", "Docs/Memo.txt:2:2"},
        {"DOCS\\MEMO.TXT<1>:\ta\tb\t", "Docs/Memo.txt:1:2", "Docs/Memo.txt:1:2"},
        {"DOCS\\MEMO.TXT(1):1:2:3: x", "Docs/Memo.txt:1:1", "Docs/Memo.txt:1:1"},
        {"DOCS\\MEMO.TXT(2):see \"Docs/Jp.txt\" 1: here", "Docs/Memo.txt:2:1", "Docs/Memo.txt:2:1"},
        {"DOCS\\JP.TXT<4>:the tab", "Docs/Jp.txt:1:7", "Docs/Jp.txt:1:5"},
        {"DOCS\\JP.TXT<5>:の", "Docs/Jp.txt:1:8", "Docs/Jp.txt:1:6"},
        {"DOCS\\JP.TXT<6>:trail byte of の", "Docs/Jp.txt:1:8", "Docs/Jp.txt:1:7"},
        {"DOCS\\JP.TXT<16>:trail byte of 行", "Docs/Jp.txt:2:4", "Docs/Jp.txt:2:4"},
        {"DOCS\\JP.TXT<13>:", "Docs/Jp.txt:2:1", "Docs/Jp.txt:2:1"},
    };
    std::string list;
    std::string utf8;
    std::string raw;
    for (const Case& c : cases) {
        list += sjis(c.entry) + "\r\n";
        utf8 += std::string(c.utf8) + "\n";
        raw += std::string(c.raw) + "\n";
    }
    scratch.write("list.tgl", list);
    // The editor takes a Shift-JIS file for one with the setting the manual gives.
    std::string out;
    ASSERT_EQ(runQevtool("places list.tgl > places.txt", &out, "LC_ALL=C.UTF-8 "), 0);
    EXPECT_EQ(landings(editor, "C.UTF-8", "set fileencodings=ucs-bom,utf-8,cp932 | "), utf8) << readFile("places.txt");
    ASSERT_EQ(runQevtool("places --raw list.tgl > places.txt", &out, "LC_ALL=C.UTF-8 "), 0);
    EXPECT_EQ(landings(editor, "C", ""), raw) << readFile("places.txt");
    ASSERT_EQ(runQevtool("places list.tgl > places.txt", &out, "LC_ALL=C "), 0);
    EXPECT_EQ(landings(editor, "C", ""), raw) << readFile("places.txt");
}

}  // namespace
}  // namespace qevtest
