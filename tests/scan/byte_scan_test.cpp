// The byte-set scanners: where each stops, and that the NUL ending a string
// or a set is never taken for a member.
#include "scan/byte_scan.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/bytes.h"

namespace {

using qevtest::hex;

// Chooses the function a row of the table calls, Skip for skipSet and Find for findFirstOf. One
// table can serve both because they take the same two arguments and return a position in the text.
enum class Scan { Skip, Find };

struct ScanCase {
    const char* name;
    Scan scan;
    std::string text;
    std::size_t start;
    const char* set;
    // Counted from the beginning of text, not from start: "a  b" skipped from 1 over blanks gives
    // 3, not 2.
    std::size_t expected;  // offset of the position returned
};

TEST(ByteScan, SkipSetAndFindFirstOf) {
    const ScanCase cases[] = {
        {"skip blanks and tab before X", Scan::Skip, "  \tX", 0, " \t", 3},
        {"skip three blanks to the NUL", Scan::Skip, "   ", 0, " \t", 3},
        {"skip on an empty string", Scan::Skip, "", 0, " \t", 0},
        {"skip with an empty set", Scan::Skip, "  a", 0, "", 0},
        {"skip from the middle", Scan::Skip, "a  b", 1, " ", 3},
        {"skip stops at a non-member at once", Scan::Skip, "x  ", 0, " \t", 0},
        {"skip high bytes of the set", Scan::Skip, "\x81\xff" "a", 0, "\xff\x81", 2},
        {"find in abc gives its NUL", Scan::Find, "abc", 0, " \t", 3},
        {"find the first blank", Scan::Find, "ab cd\te", 0, " \t", 2},
        {"find the closing bracket", Scan::Find, "<12>rest", 1, ">$", 3},
        {"find a dollar before a bracket", Scan::Find, "12$>", 0, ">$", 2},
        {"find at the start", Scan::Find, ";x", 0, ";\r", 0},
        {"find on an empty string", Scan::Find, "", 0, " \t", 0},
        {"find with an empty set gives the NUL", Scan::Find, "abc", 0, "", 3},
        {"find from the NUL", Scan::Find, "ab", 2, " ", 2},
        {"find a high byte", Scan::Find, "ab\xb1" "c", 0, "\xb1", 2},
        {"find CR of a line end", Scan::Find, "key = x\r\n", 0, ";\r", 7},
    };
    for (const ScanCase& c : cases) {
        // The scan runs on a copy, as the case is const and the functions are handed a mutable
        // pointer. The untouched c.text is then there to compare with afterwards.
        std::string text = c.text;
        char* begin = text.data();
        char* got = c.scan == Scan::Skip ? qev::skipSet(begin + c.start, c.set) : qev::findFirstOf(begin + c.start, c.set);
        // If a scanner ran back before begin, the negative difference would turn into a huge
        // size_t and fail here as well.
        EXPECT_EQ(static_cast<std::size_t>(got - begin), c.expected)
            << c.name << ": text " << hex(c.text) << " from " << c.start << ", set " << hex(c.set);
        EXPECT_EQ(text, c.text) << c.name << ": the text was changed";
    }
}

TEST(ByteScan, InSet) {
    struct Case {
        const char* name;
        char byte;
        const char* set;
        bool member;
    };
    const Case cases[] = {
        {"NUL with a set", '\0', " \t", false},
        {"NUL with an empty set", '\0', "", false},
        {"semicolon in ;\\r", ';', ";\r", true},
        {"CR in ;\\r", '\r', ";\r", true},
        {"LF not in ;\\r", '\n', ";\r", false},
        {"letter in empty set", 'a', "", false},
        {"last member", '\t', " =\t\r", true},
        {"high byte member", '\xfc', "a\xfc", true},
        {"high byte not member", '\xfd', "a\xfc", false},
        {"case counts", 'A', "a", false},
    };
    for (const Case& c : cases) {
        // Any nonzero result counts as membership, so the test does not depend on inSet returning
        // exactly 1.
        bool got = qev::inSet(c.byte, c.set) != 0;
        // The byte is wrapped in a string of length one so that a NUL is printed too; taken as a C
        // string it would be empty.
        EXPECT_EQ(got, c.member) << c.name << ": byte " << hex(std::string(1, c.byte)) << ", set " << hex(c.set);
    }
}

}  // namespace

// offsetsAfter finds every occurrence, in order, whatever
// the length of the block, wherever in its 64-byte steps and its tail the
// bytes fall, and however many a step holds.
TEST(ByteScan, EveryOccurrenceIsFoundInOrder) {
    // The seed is fixed, so a failing block size fails again with the same bytes on the next run.
    std::mt19937 random(64);
    for (std::size_t size = 0; size < 600; ++size) {
        // About every second, fifth or fiftieth byte is made an LF, by the remainder of size: 63
        // gives 2, 64 gives 5 and 65 gives 50. Full, middling and nearly empty steps thus all
        // occur at many lengths.
        const unsigned spacing = size % 3 == 0 ? 2 : size % 3 == 1 ? 5 : 50;
        std::string block(size, 'a');
        // The random filler may itself be an LF. That does no harm, since the expected offsets are
        // read from the finished block.
        for (char& c : block) c = random() % spacing == 0 ? '\n' : static_cast<char>(random() % 256);
        // Room for an offset per byte, the most a block can give, plus four spare entries. The
        // spare ones also keep the vector from being empty when size is 0.
        std::vector<std::uint32_t> after(size + 4);
        // The returned count cuts the vector down to the entries written, so the comparison below
        // checks the number of offsets as well as their values.
        after.resize(qev::offsetsAfter(block.data(), block.size(), '\n', after.data()));
        std::vector<std::uint32_t> expectedAfter;
        // Each offset is one past its LF: "a\nb" gives 2, and an LF in the last byte gives size
        // itself.
        for (std::size_t i = 0; i < size; ++i)
            if (block[i] == '\n') expectedAfter.push_back(static_cast<std::uint32_t>(i + 1));
        EXPECT_EQ(after, expectedAfter) << "offsetsAfter, block of " << size << " bytes";
    }
}

// Every way of making the masks gives the bits of a plain comparison, for
// bytes of every value, the one looked for among them.
TEST(ByteScan, ByteMasksOfEveryWayAgree) {
    std::mt19937 random(4096);
    std::string block(64 * 40, '\0');
    // A quarter of the bytes are forced to 0x8a, since by chance only about one in 256 would match
    // and most masks would be nearly empty.
    for (char& c : block) c = static_cast<char>(random() % 4 == 0 ? 0x8a : random() % 256);
    std::vector<std::uint64_t> expected(40);
    // Byte i is bit i % 64 of mask i / 64, lowest bit first: byte 130 sets bit 2 of mask 2. The
    // shifted 1 has to be 64 bits wide, because shifting an int by 32 or more is undefined.
    for (std::size_t i = 0; i < block.size(); ++i)
        if (block[i] == '\x8a') expected[i / 64] |= std::uint64_t{1} << (i % 64);
    for (qev::MaskWay way : {qev::MaskWay::Plain, qev::MaskWay::Sse2, qev::MaskWay::Avx2}) {
        // A way reported as unavailable is passed over without a failure, so a green run does not
        // prove that all three were compared.
        if (!qev::maskWayAvailable(way)) continue;
        std::vector<std::uint64_t> masks(40);
        // The 40 counts blocks of 64 bytes, one mask each, not bytes.
        qev::byteMasksBy(way, block.data(), 40, '\x8a', masks.data());
        EXPECT_EQ(masks, expected) << "way " << static_cast<int>(way);
    }
}
