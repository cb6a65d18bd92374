// The locations of a converted chunk's entries (output/text_chunk.h) turned
// into the other kind, in the entries' order, through the run's
// LocationState: TAG files are named, looked up and measured, and the
// unconverted entries counted, exactly as one entry at a time does it.
//
// The entries come in runs. A run ends before an entry whose TAG file must be
// named or looked up again (and may be measured, which writes to the
// console): the caller puts the lines of the entries before it, and their
// counts, where they go, then has that entry converted, then asks for the
// next run. An entry converted through the table held for the entry before
// it needs neither and stays in the run.
//
// The lines are changed in the chunk's output where a location keeps its
// length; from the first one that does not, the lines are made again in the
// spare buffer, and the ends of the chunk's entries follow.
#ifndef QEV_OUTPUT_CHUNK_LOCATIONS_H
#define QEV_OUTPUT_CHUNK_LOCATIONS_H

#include <cstddef>
#include <cstdint>

#include "locate/conversion_option.h"
#include "locate/location_converter.h"
#include "output/text_chunk.h"
#include "system/exit_code.h"

namespace qev {

class ChunkLocations {
public:
    // The room of the spare buffer: a chunk's output, and the longest
    // location for each of its entries.
    static constexpr std::size_t kSpareRoom = TextChunk::kOutputRoom + 3 * TextChunk::kMaxEntries;

    ChunkLocations(TextChunk& chunk, ConversionOption conversion, LocationState& state, char* spare)
        : chunk_(chunk), conversion_(conversion), state_(state), spare_(spare), bytes_(chunk.output.get()) {}

    // Converts the entries from the end of the last run up to the next one
    // that must be looked up, and returns its number (the number of entries
    // at the end of the chunk). The lines of the entries before it are
    // final: at bytes(), each ending where chunk.ends says.
    std::size_t convertRun();
    // Converts the entry that ended the run through convertLocation, and
    // returns its code: 0, 13 (its location is kept as the list gives it)
    // or 4 (its TAG file cannot be read: nothing more is converted).
    ExitCode convertLookedUp();

    const char* bytes() const { return bytes_; }

private:
    void place(const TextChunk::Located& located, std::uint16_t kind, std::uint32_t value);
    void shiftEnds(std::size_t upTo);
    void finish(std::size_t upTo);

    TextChunk& chunk_;
    const ConversionOption conversion_;
    LocationState& state_;
    char* const spare_;
    const char* bytes_;          // where the final lines are: the chunk's output, or the spare
    char* name_ = nullptr;       // the TAG file name of the located entry last converted
    std::size_t next_ = 0;       // the located entry to convert next
    std::size_t finished_ = 0;   // the entries whose lines are final
    std::size_t shifted_ = 0;    // the entries whose ends are moved by `shift_` already
    std::ptrdiff_t shift_ = 0;   // how far the lines made again lie from the chunk's
    std::size_t copiedTo_ = 0;   // in the chunk's output: the end of what is made again
    bool remaking_ = false;
};

}  // namespace qev

#endif
