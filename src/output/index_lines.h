// The index lines of a binary index build, held in memory until they are
// written. While the analysis phase stores the entries in the work file,
// the line of each is made at once, so that the build need not read back
// what it holds; the lines that do not fit are made from the work file by
// the build itself.
#ifndef QEV_OUTPUT_INDEX_LINES_H
#define QEV_OUTPUT_INDEX_LINES_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "formats/binary_index.h"
#include "formats/entry.h"

namespace qev {

inline constexpr std::size_t kHashBuckets = 6;
inline constexpr std::uint16_t kHashesPerBucket = 171;
// The 10900th entry of one bucket ends the build.
inline constexpr std::uint32_t kBucketCapacity = 10899;
// So no build takes more entries than this.
inline constexpr std::size_t kMostIndexEntries = kHashBuckets * kBucketCapacity + 1;

// The memory of the lines: those that fit in `heldLineBytes` (in the order
// of the work file) are held; the others are made in the write pass,
// `windowBytes` of them at a time. Any limits give the same index and the
// same console.
struct IndexBuildLimits {
    std::size_t heldLineBytes = 9u << 18;  // 2.25 MiB
    std::size_t windowBytes = 1u << 19;    // 512 KiB
};

// The running count shows at most this many bytes of a key.
inline constexpr std::size_t kShownKeyBytes = 50;

struct HashedEntry {
    std::uint32_t place = 0;  // where its line is: among the held lines, or in the window of the write pass
    std::uint32_t lineLength = 0;
    std::uint16_t hash = 0;
    std::uint8_t shownKey = 0;  // the bytes of its key the running count shows
};

struct IndexLines {
    IndexBuildLimits limits;
    std::vector<HashedEntry> entries;  // in the order of the work file
    // The first `heldCount` entries have their lines in `held`; from the
    // first line that finds no room on, none is held.
    std::size_t heldCount = 0;
    bool holding = true;
    std::unique_ptr<char[]> held;
    std::size_t heldBytes = 0;
    // While the analysis phase writes the work file: its records are noted
    // as they go in, `notedRecords` of them, until `noting` ends; the build
    // reads back the records from `resumeAt` on, the end of the last noted.
    bool noting = false;
    std::uint32_t notedRecords = 0;
    std::uint64_t resumeAt = 0;
};

// Lines for a build with room for as many entries as it can take, noting
// the records of the work file as they are written when `noting` is set.
std::unique_ptr<IndexLines> startIndexLines(bool noting, const IndexBuildLimits& limits = {});

// Room for a line of up to `room` bytes among the held lines, or null when
// there is none (and from then on no line is held).
inline char* placeIndexLine(IndexLines& lines, std::size_t room) {
    if (lines.holding && lines.limits.heldLineBytes - lines.heldBytes >= room) {
        if (lines.held == nullptr) lines.held = std::make_unique_for_overwrite<char[]>(lines.limits.heldLineBytes);
        return lines.held.get() + lines.heldBytes;
    }
    lines.holding = false;
    return nullptr;
}

// Takes the line made at `line` up to `lineEnd`, whose key is `keyLength`
// bytes long, with the key's hash as the next held one.
inline void holdIndexLine(IndexLines& lines, const char* line, const char* lineEnd, std::size_t keyLength,
                          std::uint16_t hash) {
    const auto length = static_cast<std::size_t>(lineEnd - line);
    const auto shown = static_cast<std::uint8_t>(keyLength < kShownKeyBytes ? keyLength : kShownKeyBytes);
    lines.entries.push_back({static_cast<std::uint32_t>(lines.heldBytes), static_cast<std::uint32_t>(length), hash,
                             shown});
    lines.heldBytes += length;
    lines.heldCount = lines.entries.size();
}

// Notes the entry that was just stored as the work record that ends at
// `recordEnd`: its line is made and held, or noting ends before it. An entry
// without a key gives no line.
void noteIndexEntry(IndexLines& lines, const Entry& entry, std::uint64_t recordEnd);

}  // namespace qev

#endif
