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

#include "formats/binary_index.h"
#include "formats/entry.h"
#include "formats/work_record.h"
#include "system/console.h"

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

// The longest index line an entry can have: no longer than a list's line and
// its location.
inline constexpr std::size_t kLongestIndexLine = UINT16_MAX;

// Eight bytes, as there may be tens of thousands; a hash has ten bits. The
// hash and the shown key share a plain word rather than two bit fields, so
// that an entry is stored whole: a bit field is read before it is written,
// and a first read of a fresh page costs a second fault to write it.
// Its fields have no initializers, so that room for them is taken without
// touching it; hashedEntry() makes each whole.
struct HashedEntry {
    std::uint32_t place;  // where its line is: among the held lines, or in the window of the write pass
    std::uint16_t lineLength;
    std::uint16_t hashAndShownKey;  // the hash in the low ten bits, above them the bytes of its key the running count shows

    std::uint16_t hash() const { return hashAndShownKey & 0x3FFu; }
    std::size_t shownKey() const { return hashAndShownKey >> 10u; }
};
static_assert(kShownNameBytes < 64 && sizeof(HashedEntry) == 8);

// The entries of a build, in the order of the work file: room for the most
// a build takes, whose pages are touched only as entries go in.
class HashedEntries {
public:
    HashedEntries() : entries_(std::make_unique_for_overwrite<HashedEntry[]>(kMostIndexEntries)) {}
    std::size_t size() const { return size_; }
    bool full() const { return size_ == kMostIndexEntries; }
    // Within the room: no build takes more (a bucket overflows first).
    void push_back(const HashedEntry& entry) { entries_[size_++] = entry; }
    HashedEntry& operator[](std::size_t i) { return entries_[i]; }
    const HashedEntry& operator[](std::size_t i) const { return entries_[i]; }
    const HashedEntry* begin() const { return entries_.get(); }
    const HashedEntry* end() const { return entries_.get() + size_; }

private:
    std::unique_ptr<HashedEntry[]> entries_;
    std::size_t size_ = 0;
};

struct IndexLines {
    IndexBuildLimits limits;
    HashedEntries entries;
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

// The limits of a run's build; a test may change them.
IndexBuildLimits& runIndexBuildLimits();

// Lines for a build with room for as many entries as it can take, noting
// the records of the work file as they are written when `noting` is set.
std::unique_ptr<IndexLines> startIndexLines(bool noting, const IndexBuildLimits& limits = runIndexBuildLimits());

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

// The entry of a line of `length` bytes at `place`, whose key of
// `keyLength` bytes has `hash`.
inline HashedEntry hashedEntry(std::size_t place, std::size_t length, std::uint16_t hash, std::size_t keyLength) {
    const std::size_t shown = keyLength < kShownNameBytes ? keyLength : kShownNameBytes;
    // A hash is below 1024 and a shown key below 64 bytes.
    return {.place = static_cast<std::uint32_t>(place),
            .lineLength = static_cast<std::uint16_t>(length),
            .hashAndShownKey = static_cast<std::uint16_t>((hash & 0x3FFu) | (shown << 10u))};
}

// Takes the line made at `line` up to `lineEnd`, whose key is `keyLength`
// bytes long, with the key's hash as the next held one.
inline void holdIndexLine(IndexLines& lines, const char* line, const char* lineEnd, std::size_t keyLength,
                          std::uint16_t hash) {
    const auto length = static_cast<std::size_t>(lineEnd - line);
    lines.entries.push_back(hashedEntry(lines.heldBytes, length, hash, keyLength));
    lines.heldBytes += length;
    lines.heldCount = lines.entries.size();
}

// Where an entry's key lies, the length of its TAG file name (already cut at
// its first CR) and the room its line needs; room 0 when it has no key.
struct IndexLinePlan {
    IndexKeySpan span;
    std::size_t nameLength = 0;
    std::size_t room = 0;
    // The key is ASCII alone and begins sixteen readable bytes, within which it ends.
    bool asciiKey = false;
};
IndexLinePlan planIndexLine(const Entry& entry);

// Makes the planned line of the entry at `line`, with room for plan.room
// bytes; stores the key's hash and returns the end of the line.
char* putIndexLine(const Entry& entry, const IndexLinePlan& plan, char* line, std::uint16_t* hash);

// The rest of the index line of `record` behind its key, which ends at
// `keyEnd`; returns the end of the line.
char* putRecordLineTail(const WorkRecordView& record, char* keyEnd);

// Notes the entry that was just stored as the work record that ends at
// `recordEnd`: its line is made and held, or noting ends before it. An entry
// without a key gives no line.
void noteIndexEntry(IndexLines& lines, const Entry& entry, std::uint64_t recordEnd);

}  // namespace qev

#endif
