// The text line parsers without a console: what each line form gives and
// which lines are refused with which code; and the text index line.
#include <gtest/gtest.h>

#include <string>

#include "formats/text_line.h"
#include "scan/line_reader.h"

namespace qev {
namespace {

struct LineCase {
    const char* line;
    bool index;
    EntryRead result;
    const char* tagFile;
    const char* keyText;
};

TEST(TextLine, FormsAndRefusals) {
    const LineCase cases[] = {
        {"FILE.TXT(12):comment\r\n", false, {.status = EntryStatus::Entry}, "FILE.TXT", "comment"},
        {"; note\r\n", false, {.status = EntryStatus::Skipped}, "", ""},
        {"FILE.TXT comment\r\n", false, refused(Refusal::BadLocation), "", ""},
        {"FILE.TXT(12\r\n", false, refused(Refusal::BadLocation), "", ""},
        {"KEY = FILE.TXT (12) : note\r\n", true, {.status = EntryStatus::Entry}, "FILE.TXT", "KEY  : note\r\n"},
        {"KEY=FILE.TXT\r\n", true, {.status = EntryStatus::Entry}, "FILE.TXT\r\n", "KEY"},
        {"KEY alone\r\n", true, refused(Refusal::NoEquals), "", ""},
        {"KEY = FILE.TXT ( 1 )\r\n", true, refused(Refusal::BadLocation), "", ""},
        {"\r\n", true, {.status = EntryStatus::Skipped}, "", ""},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        char line[kLineBufferSize];
        std::snprintf(line, sizeof line, "%s", c.line);
        char text[kIndexTextSize];
        Entry entry;
        const EntryRead result = c.index ? parseIndexText(line, text, entry) : parseTagText(line, entry);
        EXPECT_EQ(result, c.result);
        if (result.status != EntryStatus::Entry) continue;
        EXPECT_STREQ(entry.tagFile, c.tagFile);
        EXPECT_STREQ(entry.keyText, c.keyText);
    }
}

// The key of an index line is its first word, upper-cased as one ASCII
// letter at a time: the second byte of a double-byte character stays as it
// is, even where it is a letter, and a character that would not fit the 20
// places is left to the text.
TEST(TextLine, TextIndexLineKeyUpperCasedByTheByte) {
    const struct {
        const char* keyText;
        std::string key;   // the 20 places of the key
        std::string tail;  // what follows the location
    } cases[] = {
        {"abc\x82\x61xy rest", "ABC\x82\x61XY" + std::string(13, ' '), " : rest"},
        {"\x82\x61\x82\x62", "\x82\x61\x82\x62" + std::string(16, ' '), ""},
        {"ab\x82", "AB\x82" + std::string(17, ' '), ""},
        {"aaaaaaaaaaaaaaaaaaa\x82\x61z", std::string(19, 'A') + " ", " :\x82\x61z"},
        {"q\tz", "Q" + std::string(19, ' '), " :\tz"},
        // Texts of fifteen bytes and more, whose ASCII key is made sixteen
        // bytes at a time: the bytes around a to z, a key that ends at the
        // sixteenth byte or later, at a tab, at the text's end, and bytes
        // above 0x7F after the key and in it.
        {"az`{@[AZ09 rest of the text", "AZ`{@[AZ09" + std::string(10, ' '), " : rest of the text"},
        {"abcdefghijklmnop qrs", "ABCDEFGHIJKLMNOP" + std::string(4, ' '), " : qrs"},
        {"abcdefghijklmno\tmore text here", "ABCDEFGHIJKLMNO" + std::string(5, ' '), " :\tmore text here"},
        {"abcdefghijklmno", "ABCDEFGHIJKLMNO" + std::string(5, ' '), ""},
        {" \tkey \x82\x61\x82\x62\x82\x63\x82\x64\x82\x65\x82\x66", "KEY" + std::string(17, ' '),
         " : \x82\x61\x82\x62\x82\x63\x82\x64\x82\x65\x82\x66"},
        {"ab\xb1" "cd and more text", "AB\xb1" "CD" + std::string(15, ' '), " : and more text"},
        {"ab\x82zcd and more text", "AB\x82zCD" + std::string(14, ' '), " : and more text"},
    };
    for (const auto& c : cases) {
        char tagFile[] = "DOC.TXT";
        std::string keyText = c.keyText;
        char digits[] = "12";
        Entry entry{tagFile, keyText.data(), digits, kLineNumber, 12};
        std::string line;
        formatTextIndexLine(entry, line);
        EXPECT_EQ(line, c.key + " = DOC.TXT (0000012)" + c.tail + "\r\n") << c.keyText;
    }
}

TEST(TextLine, TextIndexLineAsTheWriterMakesIt) {
    char tagFile[] = "DOC.TXT";
    char keyText[] = "hello world";
    char digits[] = "12";
    Entry entry{tagFile, keyText, digits, kLineNumber, 12};
    std::string line;
    formatTextIndexLine(entry, line);
    EXPECT_EQ(line, "HELLO" + std::string(15, ' ') + " = DOC.TXT (0000012) : world\r\n");
    char empty[] = "";
    char none[] = "";
    Entry commentOnly{tagFile, empty, none, kLineNumber, 0};
    formatTextIndexLine(commentOnly, line);
    EXPECT_EQ(line, ";" + std::string(19, ' ') + " = DOC.TXT\r\n");
}

}  // namespace
}  // namespace qev
