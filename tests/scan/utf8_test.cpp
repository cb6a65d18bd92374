// looksLikeUtf8 on the first bytes of a list: UTF-8 text and a byte order
// mark are told, a character cut by the end of the bytes does not hide them,
// and neither ASCII nor real Shift-JIS text (kanji, kana, half-width katakana,
// 0x5C trail bytes) nor broken UTF-8 is taken for UTF-8.
#include "scan/utf8.h"

#include <string>

#include <gtest/gtest.h>

#include "support/bytes.h"

namespace {

using qevtest::hex;
using qevtest::sjisOf;

bool looksLikeUtf8(const std::string& bytes) {
    return qev::looksLikeUtf8(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

TEST(LooksLikeUtf8, Utf8TextAndTheByteOrderMark) {
    const std::string list = "docs\\readme.txt(2):二行目\r\n資料\\議事.txt(1):ﾃﾞｰﾀ 決定\r\n";
    const std::string flagged[] = {
        list,
        "A.TXT(1):café\n",                        // two-byte
        "A.TXT(1):\xF0\x9F\x98\x80\n",            // four-byte
        "A.TXT(1):\xEF\xBF\xBF\n",                // U+FFFF is valid UTF-8
        "\xF4\x8F\xBF\xBF",                       // U+10FFFF
        "\xEF\xBB\xBF",                           // the mark alone
        "\xEF\xBB\xBF" "A.TXT(1):x\r\n",          // the mark before ASCII
        "\xEF\xBB\xBF" + sjisOf("表示(1):ソフト"),  // the mark decides, whatever follows
        // A character cut by the end of the bytes read still counts.
        "A.TXT(1):" + std::string("二", 2),
        "A.TXT(1):" + std::string("二", 1),
        "A.TXT(1):二" + std::string("\xF0\x9F\x98", 3),
        "caf\xC3",
        "\xEF\xBB",  // two bytes of the mark are a cut character too
    };
    for (const std::string& bytes : flagged) EXPECT_TRUE(looksLikeUtf8(bytes)) << hex(bytes);
}

TEST(LooksLikeUtf8, AsciiShiftJisAndBrokenUtf8AreNot) {
    const char* const shiftJis[] = {
        "docs\\readme.txt(2):二行目",
        "資料\\議事.txt(12):決定事項と表示の確認",
        "KEY = 漢字.TXT (3) ひらがな カタカナ",
        "ﾃﾞｰﾀ解析中... ﾌｧｲﾙ行情報取得中...",
        "ｲﾝﾃﾞｯｸｽ = ﾊﾞｲﾅﾘｰ形式.TXT <0001234>",
        "ソフト\\表示\\能力.TXT(1):予定 十 構",  // 0x5C trail bytes: ソ 表 能 予 十 構
        "; 先頭に ';' が指定されている場合はその行をコメントとみなします.",
        "Ж QEV.EXE  VERSION 1.00  for ZELKO-II",
        "①②③ ㈱ № ∑ 髙 﨑",  // NEC and IBM extensions
    };
    for (const char* utf8 : shiftJis) {
        const std::string line = sjisOf(utf8) + "\r\n";
        EXPECT_FALSE(looksLikeUtf8(line)) << utf8 << ": " << hex(line);
        EXPECT_FALSE(looksLikeUtf8(line + line + line)) << utf8 << " three times";
    }
    const std::string notFlagged[] = {
        "",
        "A.TXT(1):plain ASCII\r\nKEY = B.TXT <12>\r\n",
        std::string("A\0B\x1a\x7f", 5),
        "\xEF\xBB" "A",              // neither the mark nor a character
        "\xC0\x80",                  // overlong NUL
        "\xC1\xBF",                  // overlong
        "\xE0\x80\x80",              // overlong three-byte
        "\xE0\x9F\xBF",
        "\xF0\x80\x80\x80",          // overlong four-byte
        "\xED\xA0\x80",              // a surrogate
        "\xF4\x90\x80\x80",          // above U+10FFFF
        "\xF5\x80\x80\x80",
        "\xFF",
        "\x80",                      // a continuation byte alone
        "caf\xC3\xA9\xA9",           // one continuation too many
        "caf\xC3" "A",               // a lead byte without its continuation
        "二行目\xE4\xBA" "x",         // a character cut short inside the bytes
    };
    for (const std::string& bytes : notFlagged) EXPECT_FALSE(looksLikeUtf8(bytes)) << hex(bytes);
}

}  // namespace
