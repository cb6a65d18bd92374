#include "tool/held_lines.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace qev::tool {
namespace {

char* lineAt(const HeldLines& held, std::uint64_t position) {
    const std::uint64_t mask = (std::uint64_t{1} << held.blockShift) - 1;
    return held.slots[position >> held.blockShift] + (position & mask);
}

// Whether line a sorts before line b: their bytes compared unsigned, up to
// and with the line feed that ends each, as two strings compare.
bool lineBefore(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (*a != *b) return static_cast<unsigned char>(*a) < static_cast<unsigned char>(*b);
        if (*a == '\n') return false;
    }
}

template <typename Position>
void sortPositions(const HeldLines& held, std::vector<Position>& positions) {
    std::sort(positions.begin(), positions.end(),
              [&held](Position a, Position b) { return lineBefore(lineAt(held, a), lineAt(held, b)); });
}

// A block for a line of `length` bytes: the rest of the last one, or a new
// one of as many whole blocks as the line needs.
void makeRoom(HeldLines& held, std::size_t length) {
    if (held.blockEnd - held.next >= length) return;
    const std::size_t block = std::size_t{1} << held.blockShift;
    const std::size_t count = std::max<std::size_t>(1, (length + block - 1) / block);
    // Not value-initialised: a page is touched only when a line is written in it.
    held.blocks.push_back(std::make_unique_for_overwrite<char[]>(count * block));
    char* start = held.blocks.back().get();
    for (std::size_t i = 0; i < count; ++i) held.slots.push_back(start + i * block);
    held.next = held.blockEnd;
    held.blockEnd += count * block;
}

}  // namespace

void holdLine(HeldLines& held, std::string_view line) {
    makeRoom(held, line.size());
    const std::uint64_t position = held.next;
    std::memcpy(lineAt(held, position), line.data(), line.size());
    held.next += line.size();
    if (held.widePositions.empty() && position > std::numeric_limits<std::uint32_t>::max()) {
        held.widePositions.assign(held.positions.begin(), held.positions.end());
        held.positions = {};
    }
    if (held.widePositions.empty()) held.positions.push_back(static_cast<std::uint32_t>(position));
    else held.widePositions.push_back(position);
}

std::size_t heldLineCount(const HeldLines& held) {
    return held.widePositions.empty() ? held.positions.size() : held.widePositions.size();
}

void sortHeldLines(HeldLines& held) {
    if (held.widePositions.empty()) sortPositions(held, held.positions);
    else sortPositions(held, held.widePositions);
}

std::string_view heldLine(const HeldLines& held, std::size_t i) {
    const char* line = lineAt(held, held.widePositions.empty() ? held.positions[i] : held.widePositions[i]);
    std::size_t length = 1;
    while (line[length - 1] != '\n') ++length;
    return {line, length};
}

}  // namespace qev::tool
