// Shift-JIS shown on a UTF-8 terminal: bytes that do not convert become "?"
// and the rest of the text still comes through.
#include <string>

#include <gtest/gtest.h>

#include "run/platform.h"

namespace {

TEST(TextConversion, ShiftJisToUtf8ShowsBytesThatDoNotConvertAsQuestionMarks) {
    struct Case {
        const char* name;
        std::string sjis;
        std::string utf8;
    };
    const Case cases[] = {
        {"katakana and kanji", "\xb1\x94\xd4", "\xef\xbd\xb1\xe7\x95\xaa"},
        {"a lone lead byte at the end", "AB\x82", "AB?"},
        {"a lead byte before a byte that cannot follow it", "\x82\x0d\x0a" "C", "?\r\nC"},
        {"an undefined single byte between texts", "x\xa0y", "x?y"},
    };
    for (const Case& c : cases) {
        std::string shown;
        ASSERT_TRUE(qev::platform::convertText("CP932", "UTF-8", c.sjis, &shown)) << c.name;
        EXPECT_EQ(shown, c.utf8) << c.name;
    }
}

}  // namespace
