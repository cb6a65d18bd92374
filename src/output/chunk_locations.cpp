#include "output/chunk_locations.h"

#include <cstring>

#include "formats/entry.h"
#include "formats/text_line.h"

namespace qev {
namespace {

// The entry convertLocation is given for a located one: its TAG file name
// as listed and its location as a number (the digits are not read again).
Entry entryOf(const TextChunk::Located& located, char* name, ConversionOption conversion) {
    Entry entry;
    entry.tagFile = name;
    entry.locationText = "0";
    entry.locationKind = conversion == Pointer ? kLineNumber : kFilePointer;
    entry.location = located.value;
    return entry;
}

}  // namespace

std::size_t ChunkLocations::convertRun() {
    const std::vector<TextChunk::Located>& located = chunk_.located;
    const bool toPointer = conversion_ == Pointer;
    const std::uint16_t kind = toPointer ? kFilePointer : kLineNumber;
    // The table of the file the entry converted last named, when it is held.
    const LineTable* const table = state_.lineTables.current;
    while (next_ < located.size()) {
        const TextChunk::Located& entry = located[next_];
        if (entry.name != TextChunk::kSameName || table == nullptr) break;
        std::uint32_t value = 0;
        if (locationThrough(*table, toPointer, entry.value, &value)) {
            place(entry, kind, value);
        } else {
            // Kept as listed, and counted as convertLocation counts it.
            Entry converted = entryOf(entry, name_, conversion_);
            ExitCode code = kSuccess;
            convertLocationAgain(converted, conversion_, state_, &code);
        }
        ++next_;
    }
    const std::size_t upTo = next_ < located.size() ? located[next_].entry : chunk_.ends.size();
    finish(upTo);
    return upTo;
}

ExitCode ChunkLocations::convertLookedUp() {
    const TextChunk::Located& entry = chunk_.located[next_];
    if (entry.name != TextChunk::kSameName) name_ = chunk_.names.data() + entry.name;
    Entry converted = entryOf(entry, name_, conversion_);
    const ExitCode code = convertLocation(converted, conversion_, state_);
    if (code != kSuccess && code != kTagFileNotFound) return code;
    if (code == kSuccess) place(entry, converted.locationKind, converted.location);
    ++next_;
    return code;
}

// Writes the converted location into the entry's line: over the one made,
// while the lines keep their length; else into the lines made again.
void ChunkLocations::place(const TextChunk::Located& located, std::uint16_t kind, std::uint32_t value) {
    const std::size_t span = textLocationSpan(value);
    if (!remaking_ && span == located.span) {
        putTextLocation(chunk_.output.get() + located.at, kind, value);
        return;
    }
    char text[kTextLocationRoom];
    putTextLocation(text, kind, value);
    const char* const output = chunk_.output.get();
    if (!remaking_) {
        // The lines not yet final are made again from here on.
        remaking_ = true;
        copiedTo_ = finished_ == 0 ? 0 : chunk_.ends[finished_ - 1];
        bytes_ = spare_;
    }
    std::memcpy(spare_ + (static_cast<std::ptrdiff_t>(copiedTo_) + shift_), output + copiedTo_,
                located.at - copiedTo_);
    std::memcpy(spare_ + (static_cast<std::ptrdiff_t>(located.at) + shift_), text, span);
    copiedTo_ = located.at + located.span;
    // The lines before this one lie as far off as those before; this one and
    // those after it move by the change of its location too.
    shiftEnds(located.entry);
    shift_ += static_cast<std::ptrdiff_t>(span) - static_cast<std::ptrdiff_t>(located.span);
}

void ChunkLocations::shiftEnds(std::size_t upTo) {
    std::vector<std::uint32_t>& ends = chunk_.ends;
    if (shift_ != 0)
        for (std::size_t e = shifted_; e < upTo; ++e) ends[e] = static_cast<std::uint32_t>(ends[e] + shift_);
    shifted_ = upTo;
}

// Makes the lines of the entries up to `upTo` (not included) final.
void ChunkLocations::finish(std::size_t upTo) {
    if (upTo == finished_) return;
    if (remaking_) {
        // The end of the last of them in the chunk's output: not moved yet.
        const std::size_t end = chunk_.ends[upTo - 1];
        std::memcpy(spare_ + (static_cast<std::ptrdiff_t>(copiedTo_) + shift_), chunk_.output.get() + copiedTo_,
                    end - copiedTo_);
        copiedTo_ = end;
    }
    shiftEnds(upTo);
    finished_ = upTo;
}

}  // namespace qev
