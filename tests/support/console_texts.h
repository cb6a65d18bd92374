// The console texts that the tests compare: a reported line and the
// progress line of the analysis after it, as Shift-JIS bytes, and running
// counts.
#ifndef QEV_TESTS_SUPPORT_CONSOLE_TEXTS_H
#define QEV_TESTS_SUPPORT_CONSOLE_TEXTS_H

#include <cstdint>
#include <string>

namespace qevtest {

// The console texts of a reported line, as Shift-JIS bytes.
inline const std::string kEraseLine = "\x1b[2K\x1b[80D";
inline const std::string kInvalidLineNumberText = "\x8d\x73\x94\xd4\x8d\x86\x95\x73\x90\xb3";        // 行番号不正
inline const std::string kInvalidCommandText = "\x83\x52\x83\x7d\x83\x93\x83\x68\x95\x73\x90\xb3";  // コマンド不正
inline const std::string kAnalysisProgress =
    kEraseLine + "\x1b[5m   \xc3\xde\xb0\xc0\x89\xf0\x90\xcd\x92\x86...\x1b[m  ";  // ﾃﾞｰﾀ解析中...

// What the console shows for a refused line: the report, then the progress
// line of the analysis again.
inline std::string lineReport(const std::string& number, const std::string& message, const std::string& shown) {
    return kEraseLine + "   ERORR:" + number + "\x81\x69" + message + "\x81\x6a" + shown + "\n" + kAnalysisProgress;
}

// The running counts first to last with no name, one by one.
inline std::string runningCounts(std::uint32_t first, std::uint32_t last) {
    std::string text;
    for (std::uint64_t count = first; count <= last; ++count) {
        std::string digits = std::to_string(count);
        if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
        text += "\x1b[s" + digits + " \x1b[0K\x1b[u";
    }
    return text;
}

}  // namespace qevtest

#endif
