// The index line of a binary index build made from an entry: an entry whose
// lengths the reader found gives the line and the hash that the same entry
// gives when its lengths are measured, whatever its key holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "output/index_lines.h"
#include "support/bytes.h"

namespace qev {
namespace {

using qevtest::hex;

struct Made {
    std::string line;
    std::uint16_t hash = 0;
    std::size_t keyLength = 0;
};

Made makeLine(const std::string& name, const std::string& text, bool lengthsKnown) {
    // The text ends in its NUL in a buffer of its own length, as a line
    // parsed in place leaves it; nothing past the NUL may be read.
    std::string nameBytes = name;
    std::string textBytes = text;
    char digits[] = "42";
    Entry entry{nameBytes.data(), textBytes.data(), digits, kLineNumber, 42};
    entry.lengthsKnown = lengthsKnown;
    entry.tagFileLength = static_cast<std::uint32_t>(name.size());
    entry.keyTextLength = static_cast<std::uint32_t>(text.size());
    const IndexLinePlan plan = planIndexLine(entry);
    Made made;
    made.keyLength = plan.span.length;
    if (plan.room == 0) return made;
    std::string room(plan.room, '\xee');
    char* end = putIndexLine(entry, plan, room.data(), &made.hash);
    made.line.assign(room.data(), end);
    return made;
}

TEST(IndexLines, KnownLengthsGiveTheLineOfMeasuredOnes) {
    const std::string texts[] = {
        "word comment text 17",
        "abcdefghijklmno",            // fifteen bytes, the key up to the text's end
        "abcdefghijklmnop qrs",       // a key of sixteen bytes
        "abcdefghijklmnopqrstuvwxyz and more",
        "key\tmore text after a tab",
        "Az`{@[09 and the bytes beside the letters",
        "ab\x82zcd: a double-byte character in the key",
        "ab\xb1" "cd: a single-byte katakana in the key",
        "\x82\xa0\x82\xa2 double-byte key and more text",
        "key \x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8 after the key",
        "  blanks before the key and text",
        "short",
        "",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(hex(text));
        const Made measured = makeLine("DOC007.TXT", text, false);
        const Made known = makeLine("DOC007.TXT", text, true);
        EXPECT_EQ(hex(known.line), hex(measured.line));
        EXPECT_EQ(known.hash, measured.hash);
        EXPECT_EQ(known.keyLength, measured.keyLength);
    }
    // And one line by the byte: the key upper-cased, its hash as the index has it.
    const Made made = makeLine("A.TXT", "abc def ghi jkl mno", true);
    EXPECT_EQ(made.line, "ABC=A.TXT (0000042)\r\n");
    EXPECT_EQ(made.hash, indexKeyHash("ABC"));
}

}  // namespace
}  // namespace qev
