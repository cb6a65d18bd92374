// How qevtool writes the texts of a list: in UTF-8 under a UTF-8 locale, to
// terminals and pipes alike; the own bytes with --raw or under the C locale;
// never a byte dropped, and never a control byte raw. A key typed in UTF-8
// is looked up as its Shift-JIS bytes.
#include <cstdlib>

#include "tool/tool_support.h"

namespace qevtest {
namespace {

const std::string kMeeting = "\x89\xEF\x8B\x63";        // 会議 in Shift-JIS
const std::string kMeetingUtf8 = "\xE4\xBC\x9A\xE8\xAD\xB0";

ToolRun dumpWith(const std::string& file, bool terminal, bool raw) {
    qev::tool::DumpOptions options;
    options.files = {file};
    return runTool([&] { return qev::tool::runDump(options); }, terminal, raw);
}

TEST(ToolConsole, TextsFollowTheLocaleOnTerminalsAndPipesAlike) {
    ScratchDir scratch(true);
    writeFile("j.tgl", "A.TXT(1):" + kMeeting + "\r\n");
    struct Case {
        const char* locale;
        bool terminal;
        bool raw;
        std::string text;
    };
    const Case cases[] = {
        {"C.UTF-8", true, false, kMeetingUtf8}, {"C.UTF-8", false, false, kMeetingUtf8},
        {"C.UTF-8", true, true, kMeeting},      {"C.UTF-8", false, true, kMeeting},
        {"C", true, false, kMeeting},           {"C", false, false, kMeeting},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + (c.terminal ? " terminal" : " pipe") + (c.raw ? " --raw" : ""));
        LocaleGuard locale(c.locale);
        EXPECT_EQ(dumpWith("j.tgl", c.terminal, c.raw).out, "A.TXT\t(1)\t" + c.text + "\n");
    }
}

TEST(ToolConsole, FieldsCannotBeSpoofed) {
    ScratchDir scratch(true);
    // In the comments a tab, DEL, a byte that is no Shift-JIS, a lead byte
    // without its trail byte, a backslash, and a double-byte character whose
    // trail byte is a backslash (表); in the names an escape sequence, and,
    // in the binary form's table, a LF and a tab.
    writeFile("s.tgl", "A\x1B[2J.TXT(1):x\ty\x7F\x80\x82\r\nB.TXT(2):\x95\x5C\\\r\n");
    ASSERT_EQ(runQev("TBT s.tgl s.kgl"), 0);
    std::string kgl = readFile("s.kgl");
    ASSERT_EQ(kgl.substr(16, 2), "A\x1B");
    kgl[17] = '\n';
    ASSERT_EQ(kgl.substr(32, 2), "B.");
    kgl[33] = '\t';
    writeFile("s.kgl", kgl);
    struct Case {
        const char* file;
        const char* locale;
        std::string out;
    };
    const Case cases[] = {
        {"s.tgl", "C.UTF-8",
         "A\\x1B[2J.TXT\t(1)\tx\\ty\\x7F\\x80\\x82\nB.TXT\t(2)\t\xE8\xA1\xA8\\\\\n"},
        {"s.tgl", "C", "A\\x1B[2J.TXT\t(1)\tx\\ty\\x7F\x80\x82\nB.TXT\t(2)\t\x95\x5C\\\\\n"},
        {"s.kgl", "C.UTF-8",
         "A\\n[2J.TXT\t<0>\tx\\ty\\x7F\\x80\\x82\nB\\tTXT\t<0>\t\xE8\xA1\xA8\\\\\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.locale);
        LocaleGuard locale(c.locale);
        ToolRun run = dumpWith(c.file, true, false);
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.out);
    }
}

TEST(ToolConsole, MessagesShowNoControlByteRaw) {
    ScratchDir scratch(true);
    writeFile("m.tgl", "GONE\x1B[2J\x95\x5C.TXT(1):x\r\n");
    for (const char* locale : {"C.UTF-8", "C"}) {
        SCOPED_TRACE(locale);
        LocaleGuard guard(locale);
        ToolRun run = check({"m.tgl"}, true);
        const std::string name = std::string(locale) == "C" ? "\x95\x5C" : "\xE8\xA1\xA8";
        EXPECT_EQ(run.out, "m.tgl:1: TAG file \"GONE\\x1B[2J" + name + ".TXT\" does not exist (1 entry names it)\n"
                           "1 file checked, 1 problem\n");
    }
}

TEST(ToolConsole, KeysTypedInTheLocaleAndFindOutput) {
    ScratchDir scratch(true);
    writeFile("j.idx", kMeeting + " = A.TXT (1) \x1B[31m\r\n");
    const std::string line = kMeeting + "                 = A.TXT (0000001) :  \x1B[31m\r\n";
    LocaleGuard locale("C.UTF-8");
    // A key typed in UTF-8 is looked up as its Shift-JIS bytes; bytes that
    // are no UTF-8 are taken as they are.
    for (const std::string& typed : {kMeetingUtf8, kMeeting}) {
        ToolRun run = find(typed, {"j.idx"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, kMeetingUtf8 + "                 = A.TXT (0000001) :  \\x1B[31m\r\n");
    }
    // --raw writes the index line itself to a file or a pipe, and escapes
    // its control bytes on a terminal.
    qev::tool::FindOptions options;
    options.keys = {kMeetingUtf8};
    options.indexes = {"j.idx"};
    EXPECT_EQ(find(options, false, true).out, line);
    EXPECT_EQ(find(options, true, true).out, kMeeting + "                 = A.TXT (0000001) :  \\x1B[31m\r\n");
}

}  // namespace
}  // namespace qevtest
