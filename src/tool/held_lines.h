// held_lines: lines held in memory until they are all in, then given back
// sorted by their bytes, for a sorted tags file.
//
// The lines lie one after the other in blocks of a fixed size, never in a
// buffer that doubles and copies, and the sort moves a position of 4 bytes
// a line rather than the lines; so memory is the bytes of the lines, about
// 4 bytes a line and a block at most besides. A line longer than a block
// gets a block of its own, of whole blocks. Past 4 GiB of lines the
// positions take 8 bytes each.
//
// Each line ends in a line feed, its only one: the sort and the reading back
// find a line's end by it.
#ifndef QEV_TOOL_HELD_LINES_H
#define QEV_TOOL_HELD_LINES_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace qev::tool {

// The bytes of a block, as a power of two.
constexpr unsigned kHeldBlockShift = 20;

struct HeldLines {
    unsigned blockShift = kHeldBlockShift;
    std::vector<std::unique_ptr<char[]>> blocks;
    // Where each blockShift-sized stretch of the positions lies in memory: a
    // line at position p starts at slots[p >> blockShift] + the rest of p.
    std::vector<char*> slots;
    std::uint64_t next = 0;      // the position of the next line
    std::uint64_t blockEnd = 0;  // the position just past the last block
    std::vector<std::uint32_t> positions;      // while every position fits
    std::vector<std::uint64_t> widePositions;  // from the first that does not
};

// Holds a copy of `line`, which ends in its only line feed.
void holdLine(HeldLines& held, std::string_view line);

std::size_t heldLineCount(const HeldLines& held);

// Puts the lines in the order of their bytes, compared unsigned, each with
// its line feed.
void sortHeldLines(HeldLines& held);

// The i-th line, in the order held or, after sortHeldLines, in sorted order;
// its line feed included.
std::string_view heldLine(const HeldLines& held, std::size_t i);

}  // namespace qev::tool

#endif
