// held_lines: lines held in small blocks come back as they were held, then
// in the order std::sort gives the same lines as strings, whether a line
// fills a block, spills into a new one or is longer than several; and the
// same once the positions pass 4 GiB.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tool/held_lines.h"

namespace qevtest {
namespace {

using qev::tool::HeldLines;

std::vector<std::string> heldBack(const HeldLines& held) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < qev::tool::heldLineCount(held); ++i)
        lines.emplace_back(qev::tool::heldLine(held, i));
    return lines;
}

void expectHeldAndSorted(HeldLines& held, std::vector<std::string> lines) {
    for (const std::string& line : lines) qev::tool::holdLine(held, line);
    EXPECT_EQ(heldBack(held), lines);
    qev::tool::sortHeldLines(held);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(heldBack(held), lines);
}

TEST(HeldLines, LinesOfEveryLengthAgainstTheBlocksComeBackSortedAsStrings) {
    HeldLines held;
    held.blockShift = 4;  // blocks of 16 bytes
    expectHeldAndSorted(held, {
                                  "fifteen bytes.\n",
                                  "\n",                          // fills the first block
                                  "a\n",                         // a new one
                                  "ab\tz\n",                     // a tab sorts before the line feed
                                  "ab\n",
                                  "b\tx\n",
                                  "\x81\x40 high bytes last\n",  // two blocks of its own
                                  "a line of forty bytes, in three blocks.\n",
                                  "b\tx\n",                      // the same line again
                                  "A\n",
                                  "abc\n",                       // a new block
                              });
    EXPECT_EQ(held.slots.size(), 8u);
}

TEST(HeldLines, ManyLinesSortAsStrings) {
    std::mt19937 random(7);
    std::vector<std::string> lines;
    for (int i = 0; i < 2000; ++i) {
        std::string line(random() % 40, 'a');
        for (char& c : line) c = "ab\t\x81\xfe;9"[random() % 7];
        lines.push_back(line + "\n");
    }
    HeldLines held;
    held.blockShift = 6;
    expectHeldAndSorted(held, lines);
}

// The positions widen to 8 bytes from the first line past 4 GiB: the lines
// are made to start just under it, with no memory behind the positions
// before.
TEST(HeldLines, PositionsPast4GiBWiden) {
    HeldLines held;
    const std::uint64_t start = (std::uint64_t{1} << 32) - (std::uint64_t{1} << held.blockShift);
    held.slots.assign(start >> held.blockShift, nullptr);
    held.next = start;
    held.blockEnd = start;
    const std::string fill(std::size_t{1} << held.blockShift, 'x');
    expectHeldAndSorted(held, {"z\n", fill.substr(0, fill.size() - 4) + "\n", "y\n", "b\n", "a\n"});
    EXPECT_TRUE(held.positions.empty());
    EXPECT_EQ(held.widePositions.size(), 5u);
}

}  // namespace
}  // namespace qevtest
