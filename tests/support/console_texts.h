// The console texts that the reader tests compare: a reported line and the
// progress line of the analysis after it, as Shift-JIS bytes.
#ifndef QEV_TESTS_SUPPORT_CONSOLE_TEXTS_H
#define QEV_TESTS_SUPPORT_CONSOLE_TEXTS_H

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

}  // namespace qevtest

#endif
