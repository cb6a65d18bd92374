// The console on a terminal: texts in UTF-8 when the locale's character set is
// UTF-8 and the stream is a terminal, Shift-JIS otherwise; and the running count
// refreshed only now and then on a terminal, every time on a file.
#include "harness.h"

#include <iconv.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <stdexcept>

namespace e2e {
namespace {

using Terminal = RunOptions::Terminal;

// The UTF-8 form of Shift-JIS console text.
Bytes utf8(const Bytes& shiftJis) {
    // iconv_open takes the target character set first, so this descriptor converts from CP932 to
    // UTF-8. Failure is the value -1 cast to the descriptor type, not a null pointer.
    iconv_t cd = ::iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open");
    Bytes in = shiftJis;
    // Three output bytes for each input byte are enough: a half-width kana such as ﾌ grows from
    // one byte to three, while a two-byte character needs at most three. The extra 16 bytes keep
    // the buffer from being empty when the input is.
    Bytes out(in.size() * 3 + 16, '\0');
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    // iconv moves both pointers and lowers both counts as it goes, which is why it works on a copy
    // of the text. Its result is tested after the descriptor is closed, so the throw below does
    // not leak it.
    size_t r = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    ::iconv_close(cd);
    if (r == static_cast<size_t>(-1)) throw std::runtime_error("iconv from CP932");
    // outLeft is the unused part of the buffer. For 表, two bytes in, the buffer has 22 bytes and
    // 19 stay unused, so the result is cut to 3.
    out.resize(out.size() - outLeft);
    return out;
}

// Counts matches that do not overlap, as each search resumes behind the previous match: "aa"
// occurs twice in "aaaa". The text looked for must not be empty, or the search would never
// advance.
size_t occurrences(const Bytes& text, const Bytes& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != Bytes::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// A list with one good line and one reported line; the reported name is
// Shift-JIS (表 ends in the byte 0x5C).
Bytes listWithReport() { return crlf({"DOC.TXT(12):hello", sjis("表.TXT") + "(3:x"}); }

// Runs the list conversion the tests here share; the caller must have written IN.LST first. LC_ALL
// overrides the other locale variables, so it decides the character set, and LANG is set to agree
// with it.
RunResult runOn(Scratch& scratch, Terminal terminal, const char* locale) {
    RunOptions options;
    options.args = {"TTT", "IN.LST", "OUT.TXT"};
    options.env = {{"LC_ALL", locale}, {"LANG", locale}};
    options.terminal = terminal;
    return scratch.run(options);
}

TEST(TerminalConsole, Utf8TerminalGetsUtf8OnBothStreams) {
    if (!haveUtf8Locale()) GTEST_SKIP() << kUtf8Locale << " is not installed";
    Scratch scratch;
    scratch.write("IN.LST", listWithReport());
    RunResult r = runOn(scratch, Terminal::StdoutAndStderr, kUtf8Locale);
    EXPECT_EQ(r.status, 0);
    // Both streams arrive in this one capture, so the test looks for fragments instead of
    // comparing the whole text.
    const Bytes& t = r.terminal;
    EXPECT_NE(t.find("Ж QEV.EXE  VERSION 1.00  for ZELKO-II"), Bytes::npos);
    EXPECT_NE(t.find("\nおまちどおさまでした.\a\n"), Bytes::npos);
    EXPECT_NE(t.find("ERORR:00002（行番号不正）表.TXT\n"), Bytes::npos) << "a name from the list";
    // The list has two lines but the count is 1, because the reported line is not counted as a
    // TAG.
    EXPECT_NE(t.find("00001 個のTAGを解析しました.\n"), Bytes::npos);
    // Finding the UTF-8 text is not enough: these two checks catch a run that also lets
    // unconverted text through.
    EXPECT_EQ(t.find(sjis("Ж")), Bytes::npos) << "no Shift-JIS banner";
    EXPECT_EQ(t.find(sjis("おまちどおさまでした.")), Bytes::npos) << "no Shift-JIS exit message";
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    // The console's character set must not reach the output file. The line number 12 comes out
    // padded to seven digits.
    expectBytes("output", tagListComment() + crlf({"DOC.TXT (0000012) :hello"}), scratch.read("OUT.TXT"));
}

TEST(TerminalConsole, StandardErrorOnAUtf8TerminalIsTheShiftJisTextConverted) {
    if (!haveUtf8Locale()) GTEST_SKIP() << kUtf8Locale << " is not installed";
    Scratch scratch;
    scratch.write("IN.LST", listWithReport());
    RunResult r = runOn(scratch, Terminal::StderrOnly, kUtf8Locale);
    EXPECT_EQ(r.status, 0);
    // The expected text is built as a file would get it and then converted, so it has to be valid
    // CP932 throughout; otherwise utf8 throws and the test fails.
    expectBytes("terminal", utf8(successErr(tagKind(), "IN.LST", tagKind(), "OUT.TXT")), r.terminal);
    // Standard output is a file: Shift-JIS and every count.
    expectBytes("stdout",
                progressLine() + runningCount(1, "DOC.TXT") + kErase + "   ERORR:00002" +
                    sjis("（行番号不正）") + sjis("表.TXT") + "\n" + progressLine() + doneLine(1),
                r.out);
}

TEST(TerminalConsole, StandardOutputOnATerminalLeavesStandardErrorShiftJis) {
    if (!haveUtf8Locale()) GTEST_SKIP() << kUtf8Locale << " is not installed";
    Scratch scratch;
    scratch.write("IN.LST", listWithReport());
    RunResult r = runOn(scratch, Terminal::StdoutOnly, kUtf8Locale);
    EXPECT_EQ(r.status, 0);
    expectBytes("stderr", successErr(tagKind(), "IN.LST", tagKind(), "OUT.TXT"), r.err);
    // Fragments are checked here because the number of running counts written to a terminal is not
    // fixed.
    EXPECT_NE(r.terminal.find(utf8(progressLine())), Bytes::npos);
    EXPECT_NE(r.terminal.find("ERORR:00002（行番号不正）表.TXT\n"), Bytes::npos);
    EXPECT_NE(r.terminal.find(utf8(doneLine(1))), Bytes::npos);
}

// Names typed on the command line are in the terminal's own character set:
// they are shown as typed, and only the program's Shift-JIS text is converted.
TEST(TerminalConsole, NamesFromTheCommandLineAreShownAsTyped) {
    if (!haveUtf8Locale()) GTEST_SKIP() << kUtf8Locale << " is not installed";
    Scratch scratch;
    // These names do not go through sjis(), so the file name and the arguments hold the bytes of
    // the literals as they stand.
    scratch.write("資料.lst", listWithReport());
    RunOptions options;
    options.args = {"TTT", "資料.lst", "出力.txt"};
    options.env = {{"LC_ALL", kUtf8Locale}, {"LANG", kUtf8Locale}};
    options.terminal = Terminal::StderrOnly;
    RunResult r = scratch.run(options);
    EXPECT_EQ(r.status, 0);
    // One line mixes both sources: the label is converted from Shift-JIS, while the name passes
    // unchanged. Converting the name too would garble it.
    EXPECT_NE(r.terminal.find("   入力TAGﾌｧｲﾙ名：資料.lst\n   書込TAGﾌｧｲﾙ名：出力.txt\n"), Bytes::npos);

    // The environment and the terminal setting carry over from the first run; only the arguments
    // change. A rejected argument ends with status 1, unlike the 255 of an open failure.
    options.args = {"TTT", "-資料"};
    r = scratch.run(options);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.terminal.find("   引数<< -資料 >>が無効です.\n"), Bytes::npos);
}

// No skip is needed, since the C locale exists on every system. The expected text is compared
// without utf8().
TEST(TerminalConsole, TerminalInTheCLocaleGetsShiftJis) {
    Scratch scratch;
    scratch.write("IN.LST", listWithReport());
    RunResult r = runOn(scratch, Terminal::StderrOnly, "C");
    EXPECT_EQ(r.status, 0);
    expectBytes("terminal", successErr(tagKind(), "IN.LST", tagKind(), "OUT.TXT"), r.terminal);

    r = runOn(scratch, Terminal::StdoutAndStderr, "C");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.terminal.find(sjis("Ж QEV.EXE")), Bytes::npos);
    EXPECT_NE(r.terminal.find(sjis("おまちどおさまでした.")), Bytes::npos);
    EXPECT_NE(r.terminal.find(sjis("（行番号不正）表.TXT") + "\n"), Bytes::npos);
    EXPECT_NE(r.terminal.find(doneLine(1)), Bytes::npos);
}

TEST(TerminalConsole, RunningCountOnATerminalIsRefreshedOnlyNowAndThen) {
    constexpr uint32_t kEntries = 20000;
    Bytes list;
    // Every line is a good entry, so the final count must equal kEntries.
    for (uint32_t i = 0; i < kEntries; ++i) list += "DOC.TXT(1):x\r\n";
    // This sequence stands for one written count; the run to a file below confirms that it appears
    // once for each entry.
    const Bytes counter = "\x1b[s";
    Scratch scratch;
    scratch.write("IN.LST", list);

    RunResult r = runOn(scratch, Terminal::StdoutOnly, "C");
    EXPECT_EQ(r.status, 0);
    const size_t shown = occurrences(r.terminal, counter);
    EXPECT_GE(shown, 1u);
    // The limit is a quarter of the 20000 entries, which shows that counts are skipped without
    // fixing how many.
    EXPECT_LT(shown, 5000u) << "counts written to the terminal";
    EXPECT_NE(r.terminal.find(doneLine(kEntries)), Bytes::npos);

    r = runOn(scratch, Terminal::None, "C");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(occurrences(r.out, counter), kEntries) << "counts written to a file";
    // The last count must show the full total and be followed directly by the final line.
    EXPECT_NE(r.out.find(runningCount(kEntries, "DOC.TXT") + doneLine(kEntries)), Bytes::npos);
}

// The system's reason for an error number in the "C" locale, as a run in
// that locale shows it.
Bytes reasonInC(int error) {
    // The returned string may be overwritten by the next setlocale call, so it is copied before
    // the locale changes.
    const char* was = std::setlocale(LC_ALL, nullptr);
    std::string saved = was ? was : "C";
    std::setlocale(LC_ALL, "C");
    // The text is copied while the C locale is still set, because strerror's wording depends on
    // the locale and its buffer may be reused.
    Bytes reason = std::strerror(error);
    std::setlocale(LC_ALL, saved.c_str());
    return reason;
}

struct OpenFailureCase {
    const char* name;
    std::function<void(Scratch&)> prepare;
    std::vector<std::string> args;
    // Gets the process number because the work file's name is made from it and cannot be known
    // earlier; null when a case needs no such step.
    std::function<void(pid_t)> beforeExec;
    // Left empty when the message names the work file, whose name differs from run to run; the
    // test then builds it after the run.
    Bytes failure;  // the open failure as a file gets it
    Bytes finish;   // what a terminal gets after it
};

TEST(TerminalConsole, OpenFailureOnATerminalEndsWithTheReasonAndALineEnd) {
    // The fourth case gives no output name, and the failure then names IN.TXT itself as the
    // output.
    const OpenFailureCase cases[] = {
        {"missing input", [](Scratch&) {}, {"TTT", "nosuch.tgl"}, nullptr, openFailure("入力", "nosuch.tgl"),
         " (" + reasonInC(ENOENT) + ")\n"},
        {"input that is a directory", [](Scratch& s) { s.mkdir("dir.tgl"); }, {"TTT", "dir.tgl"}, nullptr,
         openFailure("入力", "dir.tgl"), " (" + reasonInC(EISDIR) + ")\n"},
        {"output in a missing directory", [](Scratch& s) { s.write("IN.LST", listWithReport()); },
         {"TTT", "IN.LST", "nodir/OUT.TXT"}, nullptr, openFailure("出力", "nodir/OUT.TXT"),
         " (" + reasonInC(ENOENT) + ")\n"},
        {"output that is the input: no system reason", [](Scratch& s) { s.write("IN.TXT", listWithReport()); },
         {"TTT", "IN.TXT"}, nullptr, openFailure("出力", "IN.TXT"), "\n"},
        {"a directory at the work file's name: it already exists", [](Scratch& s) { s.write("IN.LST", listWithReport()); },
         {"TBI", "IN.LST", "OUT.TXT"}, [](pid_t pid) { ::mkdir(workFileNameFor(pid).c_str(), 0755); },
         Bytes(), " (" + reasonInC(EEXIST) + ")\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case keeps files left by one from changing the result of the
        // next.
        Scratch scratch;
        c.prepare(scratch);
        RunOptions options;
        options.args = c.args;
        options.outputs = {"OUT.TXT"};
        options.env = {{"LC_ALL", "C"}, {"LANG", "C"}};
        options.beforeExec = c.beforeExec;
        options.terminal = Terminal::StderrOnly;
        RunResult onTerminal = scratch.run(options);
        EXPECT_EQ(onTerminal.status, 255);
        Bytes failure = c.failure.empty() ? openFailure("ﾃﾝﾎﾟﾗﾘ", onTerminal.workFileName) : c.failure;
        // The sizes are unsigned, so a capture that is too short would make the subtraction below
        // wrap around and substr throw. The assertion stops the test first.
        ASSERT_GE(onTerminal.terminal.size(), failure.size() + c.finish.size());
        // Only the end is compared, since other messages may come before the failure. With a
        // capture of 120 bytes, a failure of 40 and a finish of 20, the comparison starts at byte
        // 60.
        expectBytes("terminal", failure + c.finish,
                    onTerminal.terminal.substr(onTerminal.terminal.size() - failure.size() - c.finish.size()));

        // A file gets the exact bytes, without a line end.
        options.terminal = Terminal::None;
        RunResult toFile = scratch.run(options);
        EXPECT_EQ(toFile.status, 255);
        // This second run has its own process number, so the message must be built again from its
        // own work file name.
        failure = c.failure.empty() ? openFailure("ﾃﾝﾎﾟﾗﾘ", toFile.workFileName) : c.failure;
        ASSERT_GE(toFile.err.size(), failure.size());
        expectBytes("stderr", failure, toFile.err.substr(toFile.err.size() - failure.size()));
    }
}

TEST(TerminalConsole, OpenFailureReasonOnAUtf8TerminalFollowsTheUtf8Message) {
    if (!haveUtf8Locale()) GTEST_SKIP() << kUtf8Locale << " is not installed";
    Scratch scratch;
    RunOptions options;
    options.args = {"TTT", "nosuch.tgl"};
    options.env = {{"LC_ALL", kUtf8Locale}, {"LANG", kUtf8Locale}};
    options.terminal = Terminal::StdoutAndStderr;
    RunResult r = scratch.run(options);
    EXPECT_EQ(r.status, 255);
    // The message is written out in UTF-8 instead of coming from openFailure, which gives the
    // Shift-JIS form. The reason is the C locale's wording, so the UTF-8 locale has to word ENOENT
    // the same way.
    const Bytes expected = "入力ﾌｧｲﾙ：nosuch.tgl がｵｰﾌﾟﾝ出来ません. (" + reasonInC(ENOENT) + ")\n";
    ASSERT_GE(r.terminal.size(), expected.size());
    expectBytes("terminal", expected, r.terminal.substr(r.terminal.size() - expected.size()));
}

// Mode 000 keeps an ordinary user out (the run drops to one when the tests run as root).
TEST(TerminalConsole, UnreadableInputGivesThePermissionReason) {
    Scratch scratch;
    // The last argument is the file's mode: the file exists, so the open must fail with EACCES and
    // not ENOENT.
    scratch.write("LOCKED.TGL", listWithReport(), 0);
    RunOptions options;
    options.args = {"TTT", "LOCKED.TGL"};
    options.env = {{"LC_ALL", "C"}};
    options.asOrdinaryUser = true;
    options.terminal = Terminal::StderrOnly;
    RunResult r = scratch.run(options);
    EXPECT_EQ(r.status, 255);
    const Bytes expected = openFailure("入力", "LOCKED.TGL") + " (" + reasonInC(EACCES) + ")\n";
    ASSERT_GE(r.terminal.size(), expected.size());
    expectBytes("terminal", expected, r.terminal.substr(r.terminal.size() - expected.size()));
}

}  // namespace
}  // namespace e2e
