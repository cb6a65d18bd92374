// The console on a terminal: texts in UTF-8 when the locale's character set is
// UTF-8 and the stream is a terminal, Shift-JIS otherwise; and the running count
// refreshed only now and then on a terminal, every time on a file.
#include "harness.h"

#include <iconv.h>

#include <gtest/gtest.h>

#include <clocale>
#include <stdexcept>

namespace e2e {
namespace {

using Terminal = RunOptions::Terminal;

const char* const kUtf8Locale = "C.UTF-8";

bool haveUtf8Locale() {
    const char* was = std::setlocale(LC_CTYPE, nullptr);
    std::string saved = was ? was : "C";
    bool ok = std::setlocale(LC_CTYPE, kUtf8Locale) != nullptr;
    std::setlocale(LC_CTYPE, saved.c_str());
    return ok;
}

// The UTF-8 form of Shift-JIS console text.
Bytes utf8(const Bytes& shiftJis) {
    iconv_t cd = ::iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open");
    Bytes in = shiftJis;
    Bytes out(in.size() * 3 + 16, '\0');
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    size_t r = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    ::iconv_close(cd);
    if (r == static_cast<size_t>(-1)) throw std::runtime_error("iconv from CP932");
    out.resize(out.size() - outLeft);
    return out;
}

size_t occurrences(const Bytes& text, const Bytes& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != Bytes::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// A list with one good line and one reported line; the reported name is
// Shift-JIS (表 ends in the byte 0x5C).
Bytes listWithReport() { return crlf({"DOC.TXT(12):hello", sjis("表.TXT") + "(3:x"}); }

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
    const Bytes& t = r.terminal;
    EXPECT_NE(t.find("Ж QEV.EXE  VERSION 1.00  for ZELKO-II"), Bytes::npos);
    EXPECT_NE(t.find("\nおまちどおさまでした.\a\n"), Bytes::npos);
    EXPECT_NE(t.find("ERORR:00002（行番号不正）表.TXT\n"), Bytes::npos) << "a name from the list";
    EXPECT_NE(t.find("00001 個のTAGを解析しました.\n"), Bytes::npos);
    EXPECT_EQ(t.find(sjis("Ж")), Bytes::npos) << "no Shift-JIS banner";
    EXPECT_EQ(t.find(sjis("おまちどおさまでした.")), Bytes::npos) << "no Shift-JIS exit message";
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    expectBytes("output", tagListComment() + crlf({"DOC.TXT (0000012) :hello"}), scratch.read("OUT.TXT"));
}

TEST(TerminalConsole, StandardErrorOnAUtf8TerminalIsTheShiftJisTextConverted) {
    if (!haveUtf8Locale()) GTEST_SKIP() << kUtf8Locale << " is not installed";
    Scratch scratch;
    scratch.write("IN.LST", listWithReport());
    RunResult r = runOn(scratch, Terminal::StderrOnly, kUtf8Locale);
    EXPECT_EQ(r.status, 0);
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
    EXPECT_NE(r.terminal.find(utf8(progressLine())), Bytes::npos);
    EXPECT_NE(r.terminal.find("ERORR:00002（行番号不正）表.TXT\n"), Bytes::npos);
    EXPECT_NE(r.terminal.find(utf8(doneLine(1))), Bytes::npos);
}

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
    for (uint32_t i = 0; i < kEntries; ++i) list += "DOC.TXT(1):x\r\n";
    const Bytes counter = "\x1b[s";
    Scratch scratch;
    scratch.write("IN.LST", list);

    RunResult r = runOn(scratch, Terminal::StdoutOnly, "C");
    EXPECT_EQ(r.status, 0);
    const size_t shown = occurrences(r.terminal, counter);
    EXPECT_GE(shown, 1u);
    EXPECT_LT(shown, 5000u) << "counts written to the terminal";
    EXPECT_NE(r.terminal.find(doneLine(kEntries)), Bytes::npos);

    r = runOn(scratch, Terminal::None, "C");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(occurrences(r.out, counter), kEntries) << "counts written to a file";
    EXPECT_NE(r.out.find(runningCount(kEntries, "DOC.TXT") + doneLine(kEntries)), Bytes::npos);
}

}  // namespace
}  // namespace e2e
