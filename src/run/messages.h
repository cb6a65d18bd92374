// Every text the program shows, written readable here and shown as
// Shift-JIS: each text is converted once, on first use, and kept.
#ifndef QEV_RUN_MESSAGES_H
#define QEV_RUN_MESSAGES_H

#include <string>

#include "run/exit_code.h"

namespace qev {

// The Shift-JIS bytes of a UTF-8 text. `utf8` must be a literal (or live as
// long): the conversion is kept per address.
const std::string& sjis(const char* utf8);

// The message of an exit code, as UTF-8 text ("" for codes without one).
const char* exitMessageText(ExitCode code);

namespace text {
inline constexpr const char* kTitle = "Ж QEV.EXE  VERSION 1.00  for ZELKO-II";
inline constexpr const char* kNotice = "   Copyright (C) 2026 the QEV developers";

inline constexpr const char* kUsage =
    " > QEV [入力種別][書込形式][書込種別] [入力ﾌｧｲﾙ名][出力ﾌｧｲﾙ名] [-ｵﾌﾟｼｮﾝ];\n"
    "\n"
    "    入力ﾌｧｲﾙ種別   TAG : TAGﾘｽﾄﾌｧｲﾙ   Index : ｲﾝﾃﾞｯｸｽﾌｧｲﾙ\n"
    "    書込ﾌｧｲﾙ形式   Bin : ﾊﾞｲﾅﾘｰ形式   Text  : ﾃｷｽﾄ形式\n"
    "    書込ﾌｧｲﾙ種別   TAG : TAGﾘｽﾄﾌｧｲﾙ   Index : ｲﾝﾃﾞｯｸｽﾌｧｲﾙ\n"
    "    {-|/} ｵﾌﾟｼｮﾝ   Line: 行番号変換   fPtr  : ﾌｧｲﾙﾎﾟｲﾝﾀ変換";

// Kind names in the console lines.
inline constexpr const char* kIndexKind = "ｲﾝﾃﾞｯｸｽ";
inline constexpr const char* kBatchListKind = "一括検索ﾘｽﾄ";
inline constexpr const char* kTagKind = "TAG";
inline constexpr const char* kTagListKind = "TAGﾘｽﾄ";
inline constexpr const char* kInputFile = "入力";
inline constexpr const char* kOutputFile = "出力";
inline constexpr const char* kTemporaryFile = "ﾃﾝﾎﾟﾗﾘ";

// Summary and open-failure pieces.
inline constexpr const char* kSummaryInput = "   入力";
inline constexpr const char* kSummaryOutput = "   書込";
inline constexpr const char* kFileNameColon = "ﾌｧｲﾙ名：";
inline constexpr const char* kFileColon = "ﾌｧｲﾙ：";
inline constexpr const char* kCannotOpen = " がｵｰﾌﾟﾝ出来ません.";

// Progress and done lines.
inline constexpr const char* kInProgress = "中...";
inline constexpr const char* kAnalysis = "ﾃﾞｰﾀ解析";
inline constexpr const char* kHashPass = "Hash 計算";
inline constexpr const char* kSortPass = "ｿｰﾄ";
inline constexpr const char* kWritePass = "書き込み";
inline constexpr const char* kDoneCount = " 個の";
inline constexpr const char* kDoneObject = "を";
inline constexpr const char* kDoneEnd = "ました.";
inline constexpr const char* kAnalysed = "解析し";
inline constexpr const char* kSorted = "ｿｰﾄし";
inline constexpr const char* kWritten = "書き込み";
inline constexpr const char* kReadingLines = "ﾌｧｲﾙ行情報取得中...";

// The per-line error report.
inline constexpr const char* kErrorOpen = "（";
inline constexpr const char* kErrorClose = "）";

// The invalid TAG file name line.
inline constexpr const char* kBadNameOpen = "TAGﾌｧｲﾙ名<< ";
inline constexpr const char* kBadNameClose = " >>が無効です.";

// The comment block of a text TAG list.
inline constexpr const char* kTagListComment[] = {
    ";",
    "; 先頭に ';' が指定されている場合はその行をコメントとみなします.",
    ";",
    ";   <TAG書式>   ﾌｧｲﾙ名[ ]{[(]行番号[)]|<ﾌｧｲﾙﾎﾟｲﾝﾀ>}[ ]:ｺﾒﾝﾄ文字列",
    ";",
};
// The comment block of a text index.
inline constexpr const char* kIndexComment[] = {
    ";",
    "; '=' を含む行のみをｲﾝﾃﾞｯｸｽﾃﾞｰﾀとして解析します。'=' を含んでいても、",
    "; 先頭に ';' が指定されている場合はその行をコメントとみなします.",
    ";",
};
}  // namespace text

}  // namespace qev

#endif
