// The console lines byte for byte as a file or pipe receives them: the
// per-line report cut at 45 bytes of text, the running count cut at 50 bytes
// of name, counts past 65535 in full, and which stream each line goes to.
#include "system/console.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/console_capture.h"
#include "support/console_texts.h"
#include "system/platform.h"

namespace {

using qevtest::hex;
using qevtest::runningCounts;

const std::string kErase = "\x1b[2K\x1b[80D";
// Shift-JIS bytes of the texts in the lines below.
const std::string kInvalidLineNumber = "\x8d\x73\x94\xd4\x8d\x86\x95\x73\x90\xb3";  // 行番号不正
const std::string kParenOpen = "\x81\x69";                                      // （
const std::string kParenClose = "\x81\x6a";                                     // ）
const std::string kDoneCount = " \x8c\xc2\x82\xcc";                             // " 個の"
const std::string kDoneObject = "\x82\xf0";                                     // を
const std::string kAnalysed = "\x89\xf0\x90\xcd\x82\xb5";                       // 解析し
const std::string kDoneEnd = "\x82\xdc\x82\xb5\x82\xbd.";                       // ました.
const std::string kInput = "\x93\xfc\x97\xcd";                                  // 入力
const std::string kFileColon = "\xcc\xa7\xb2\xd9\x81\x46";                      // ﾌｧｲﾙ：
const std::string kCannotOpen = " \x82\xaa\xb5\xb0\xcc\xdf\xdd\x8f\x6f\x97\x88\x82\xdc\x82\xb9\x82\xf1.";
const std::string kThanks = "\x82\xa8\x82\xdc\x82\xbf\x82\xc7\x82\xa8\x82\xb3\x82\xdc\x82\xc5\x82\xb5\x82\xbd.";
const std::string kBadNameOpen = "TAG\xcc\xa7\xb2\xd9\x96\xbc<< ";             // TAGﾌｧｲﾙ名<<
const std::string kBadNameClose = " >>\x82\xaa\x96\xb3\x8c\xf8\x82\xc5\x82\xb7.";  // >>が無効です.

// Text of `n` bytes: digits counting up, so a cut shows where it fell.
std::string counting(std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text.push_back(static_cast<char>('0' + i % 10));
    return text;
}

int notTerminal(int) { return 0; }

struct ConsoleCase {
    const char* name;
    std::function<void()> print;
    std::string out;  // expected on standard output
    std::string err;  // expected on standard error
};

TEST(Console, LinesByteForByte) {
    const std::string text60 = counting(60);
    const std::string reportStart = kErase + "   ERORR:";
    const std::string reportMiddle = kParenOpen + kInvalidLineNumber + kParenClose;
    const ConsoleCase cases[] = {
        {"line report cut at 45 bytes", [&] { qev::printLineError(12, qev::kInvalidLineNumber, text60.c_str()); },
         reportStart + "00012" + reportMiddle + text60.substr(0, 45) + "\n", ""},
        {"line report with a short text", [] { qev::printLineError(7, qev::kInvalidLineNumber, "A(x):y\r\n"); },
         reportStart + "00007" + reportMiddle + "A(x):y\r\n\n", ""},
        {"line report past 65535", [] { qev::printLineError(123456, qev::kInvalidLineNumber, ""); },
         reportStart + "123456" + reportMiddle + "\n", ""},
        {"line report of 65536", [] { qev::printLineError(65536, qev::kInvalidLineNumber, "x"); },
         reportStart + "65536" + reportMiddle + "x\n", ""},
        {"counter cut at 50 bytes", [&] { qev::printCounter(7, text60.c_str()); },
         "\x1b[s00007 " + text60.substr(0, 50) + "\x1b[0K\x1b[u", ""},
        {"counter with an empty name", [] { qev::printCounter(65535, ""); }, "\x1b[s65535 \x1b[0K\x1b[u", ""},
        {"counter past 65535", [] { qev::printCounter(1000000, "NAME"); }, "\x1b[s1000000 NAME\x1b[0K\x1b[u", ""},
        // A run of counts is the counts one by one: carries, a new digit in
        // front, more than standard output holds at once.
        {"run of one count", [] { qev::printCounterRun(9, 9); }, runningCounts(9, 9), ""},
        {"run over a carry", [] { qev::printCounterRun(8, 111); }, runningCounts(8, 111), ""},
        {"run past five digits", [] { qev::printCounterRun(99998, 100001); }, runningCounts(99998, 100001), ""},
        {"run longer than the buffer", [] { qev::printCounterRun(1, 20000); }, runningCounts(1, 20000), ""},
        {"run up to the largest count", [] { qev::printCounterRun(4294967294u, 4294967295u); },
         runningCounts(4294967294u, 4294967295u), ""},
        // Long runs go ten counts at a time: runs that begin and end inside a
        // ten or on one, a carry through many digits, a new digit, the end.
        {"runs of whole tens", [] { qev::printCounterRun(10, 29); qev::printCounterRun(30, 59); },
         runningCounts(10, 59), ""},
        {"run over tens with a carry and a new digit", [] { qev::printCounterRun(99893, 1000217); },
         runningCounts(99893, 1000217), ""},
        {"run of tens up to the largest count", [] { qev::printCounterRun(4294967185u, 4294967295u); },
         runningCounts(4294967185u, 4294967295u), ""},
        {"count after a run of tens", [] { qev::printCounterRun(7, 40); qev::printCounter(41, "X"); },
         runningCounts(7, 40) + "\x1b[s00041 X\x1b[0K\x1b[u", ""},
        {"empty run", [] { qev::printCounterRun(5, 4); }, "", ""},
        {"done line of twelve", [] { qev::printDone(12, qev::text::kTagKind, qev::text::kAnalysed); },
         kErase + "   00012" + kDoneCount + "TAG" + kDoneObject + kAnalysed + kDoneEnd + "\n", ""},
        {"done line past 65535", [] { qev::printDone(70000, qev::text::kTagKind, qev::text::kAnalysed); },
         kErase + "   70000" + kDoneCount + "TAG" + kDoneObject + kAnalysed + kDoneEnd + "\n", ""},
        {"done line of the largest count", [] { qev::printDone(4294967295u, qev::text::kTagKind, qev::text::kAnalysed); },
         kErase + "   4294967295" + kDoneCount + "TAG" + kDoneObject + kAnalysed + kDoneEnd + "\n", ""},
        {"open failure has no line end", [] { qev::printOpenFailure(qev::text::kInputFile, "LIST.TXT"); }, "",
         kInput + kFileColon + "LIST.TXT" + kCannotOpen},
        {"success message", [] { qev::printExitMessage(qev::kSuccess, ""); }, "", kErase + "\n" + kThanks + "\a\n"},
        {"invalid TAG file name line", [] { qev::printExitMessage(qev::kInvalidTagFileName, "BAD\x83\x5c.TXT"); }, "",
         kErase + kBadNameOpen + "BAD\x83\x5c.TXT" + kBadNameClose + "\a\n"},
    };
    qevtest::ConsoleCapture capture;
    qev::platform::ops().isTerminal = notTerminal;
    qev::startConsole();
    for (const ConsoleCase& c : cases) {
        capture.clear();
        c.print();
        std::string out = capture.out();
        std::string err = capture.err();
        EXPECT_EQ(out, c.out) << c.name << ": standard output\n  got      " << hex(out, 200) << "\n  expected "
                              << hex(c.out, 200);
        EXPECT_EQ(err, c.err) << c.name << ": standard error\n  got      " << hex(err, 200) << "\n  expected "
                              << hex(c.err, 200);
    }
}

// The digits of a running count made one after another, as the counts of a
// run come: one more each time (stepped in place), the same again, and
// jumps, against the library's formatting, over every carry and every new
// digit up to the largest count.
TEST(CounterDigits, EachCountAsTheLibraryFormatsIt) {
    std::vector<std::uint32_t> counts;
    for (std::uint32_t count = 0; count <= 200000; ++count) counts.push_back(count);
    for (std::uint32_t around : {999999u, 9999999u, 99999999u, 999999999u, 4294967289u})
        for (std::uint64_t count = around - 12; count <= around + 6u; ++count)
            counts.push_back(static_cast<std::uint32_t>(count));
    const std::uint32_t others[] = {41, 41, 42, 7, 8, 8, 100000, 99999, 100000, 12345678, 12345679, 3};
    counts.insert(counts.end(), std::begin(others), std::end(others));
    qev::CounterDigits digits;
    for (std::uint32_t count : counts) {
        digits.make(count);
        char expected[16];
        std::snprintf(expected, sizeof expected, "%05u", count);
        ASSERT_EQ(std::string(digits.digits, digits.length), expected) << count;
    }
}

// Standard output is held back, but never overtaken by standard error.
TEST(Console, OutputIsWrittenBeforeAnError) {
    qevtest::ConsoleCapture capture;
    std::string order;
    static std::string* log = nullptr;
    log = &order;
    qev::platform::ops().isTerminal = notTerminal;
    qev::platform::ops().writeConsole = [](int fd, const void*, std::size_t size) {
        log->push_back(static_cast<char>('0' + fd));
        return static_cast<long>(size);
    };
    qev::startConsole();
    qev::printCounter(1, "");
    qev::printOpenFailure(qev::text::kInputFile, "X");
    qev::flushConsole();
    log = nullptr;
    EXPECT_EQ(order.find('1'), 0u) << order;
    EXPECT_EQ(order.find('1', 1), std::string::npos) << order;
    EXPECT_NE(order.find('2'), std::string::npos) << order;
}

}  // namespace
