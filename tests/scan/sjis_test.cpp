// toUpperSjis: only single-byte a to z change; the byte after a lead byte is
// never touched, even when it looks like a letter.
#include "scan/sjis.h"

#include <string>

#include <gtest/gtest.h>

#include "support/bytes.h"

namespace {

using qevtest::hex;

struct UpperCase {
    const char* name;
    std::string text;
    std::string expected;
};

// A letter after lead byte 0x83, 0x9F, 0xE0 or 0xFC must stay, while one after 0x80, 0xA0, 0xDF,
// 0xFD or 0xFF must change.
TEST(ToUpperSjis, LettersOutsideDoubleByteCharacters) {
    // Literals such as "\x80" "a" are split because a hex escape takes in all hex digits after it,
    // and a is one.
    const UpperCase cases[] = {
        {"ascii", "abc", "ABC"},
        {"empty", "", ""},
        {"already upper and digits", "A1_Z.txt", "A1_Z.TXT"},
        {"bytes around the letters", "@[`{", "@[`{"},
        {"trail byte a after lead 0x83", "\x83\x61", "\x83\x61"},
        {"trail byte z after lead 0x9F", "\x9f\x7a" "a", "\x9f\x7a" "A"},
        {"trail byte after lead 0xE0", "\xe0\x62", "\xe0\x62"},
        {"trail byte after lead 0xFC", "\xfc\x71", "\xfc\x71"},
        {"lead byte as trail byte", "\x81\x81" "a", "\x81\x81" "A"},
        {"trail backslash then letter", "x\x83\x5cy", "X\x83\x5cY"},
        {"half-width katakana then a", "\xb1" "a", "\xb1" "A"},
        {"0x80 is single", "\x80" "a", "\x80" "A"},
        {"0xA0 is single", "\xa0" "a", "\xa0" "A"},
        {"0xDF is single", "\xdf" "a", "\xdf" "A"},
        {"0xFD is single", "\xfd" "a", "\xfd" "A"},
        {"0xFF is single", "\xff" "b", "\xff" "B"},
        {"lone lead byte at the end", "ab\x81", "AB\x81"},
        {"lone lead byte 0xFC at the end", "a\xfc", "A\xfc"},
    };
    for (const UpperCase& c : cases) {
        std::string text = c.text;
        // The NUL is put into the string so that a byte can stand behind it. In "ab\x81" it
        // follows a lone lead byte: a conversion that skipped it as a trail byte would go on and
        // change the a.
        text.push_back('\0');
        text.push_back('a');  // beyond the NUL: must stay as it is
        qev::toUpperSjis(text.data());
        // Built from c_str(), the copy ends at the first NUL, without the two bytes added above.
        std::string got(text.c_str());
        EXPECT_EQ(got, c.expected) << c.name << ": " << hex(c.text) << " gave " << hex(got) << ", expected "
                                   << hex(c.expected);
        EXPECT_EQ(text.back(), 'a') << c.name << ": a byte after the NUL changed";
    }
}

}  // namespace
