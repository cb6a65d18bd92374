/*
 * Turns the program's UTF-8 literals into Shift-JIS and exit codes into message texts;
 * exitMessageText gives UTF-8, which the console passes through sjis before showing it.
 */
#include "run/messages.h"

#include <unordered_map>

#include "run/platform.h"

namespace qev {

// The references stay valid as the map grows, so one expression may use several. If the conversion
// is unavailable, the UTF-8 bytes are kept instead.
const std::string& sjis(const char* utf8) {
    static std::unordered_map<const char*, std::string> converted;
    auto found = converted.find(utf8);
    if (found != converted.end()) return found->second;
    std::string bytes;
    if (!platform::convertText("UTF-8", "CP932", utf8, &bytes)) bytes = utf8;
    return converted.emplace(utf8, std::move(bytes)).first->second;
}

const char* exitMessageText(ExitCode code) {
    static const char* const kMessages[] = {
        "\nおまちどおさまでした.",
        text::kUsage,
        "メモリが足りません.",
        "シークエラーが発生しました.",
        "読み込みエラーが発生しました.",
        "有効データが見つかりません.",
        "コマンド不正",
        "インデックスデータが多すぎます.",
        "未定義エラー...バグの可能性があります(T-T).",
        "書き込みエラーが発生しました.",
        "バイナリインデックスファイルを指定して下さい.",
        "ＴＡＧファイルが多すぎます.",
        "書式不正",
        "ＴＡＧファイルが見つかりません.",
        "行番号不正",
        "一括検索リストの書式に誤りがあります.",
        "",  // 16 prints its own line with the TAG file name
        "一括検索リストのレコードが多すぎます.",
    };
    // The code is the index: 14 gives the line-number message, 18 and above give an empty text.
    if (code < sizeof kMessages / sizeof kMessages[0]) return kMessages[code];
    return "";
}

}  // namespace qev
