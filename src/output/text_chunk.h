// A run of whole lines of a text list converted at once into the lines of a
// text output (or into work records), away from the list reader and the entry writer, so that
// several runs can be converted side by side and written in their order.
//
// Only the plain lines are converted: a line that the list reader would read
// in another way (one that begins with NUL or Ctrl-Z, is longer than the line
// buffer or has no line end) or that it refuses ends the run there, and the
// reader takes the list up from that line.
//
// With a conversion of the locations (-P, -L), each line is made with its
// location as the list gives it, and the entries whose location the
// conversion changes are noted, with their TAG file names, for the
// conversion that is made afterwards in the entries' order
// (output/chunk_locations.h).
#ifndef QEV_OUTPUT_TEXT_CHUNK_H
#define QEV_OUTPUT_TEXT_CHUNK_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "locate/conversion_option.h"
#include "output/index_lines.h"

namespace qev {

// The kinds of a conversion: what the list's lines are and what is written.
struct TextChunkForm {
    bool indexInput = false;   // index lines, else TAG list lines
    bool indexOutput = false;  // text index lines, else text TAG list lines
    ConversionOption conversion = None;  // what becomes of the locations
    // Work records for the work file instead of text lines (output/work_chunk.h),
    // every entry counted, their locations kept; with `indexLines` also the
    // lines of a binary index.
    bool workRecords = false;
    bool indexLines = false;
};

struct TextChunk {
    // The lines, as read from the list at `inputAt`.
    static constexpr std::size_t kInputRoom = 67584;
    std::unique_ptr<char[]> input{new char[kInputRoom]};
    std::size_t inputSize = 0;
    std::uint64_t inputAt = 0;

    // The output lines made, one after another, and the end of each in
    // `ends`. A chunk whose lines make more than its room (or than its room
    // of counts, or more than kMaxEntries entries) stops at the line that
    // does not fit, with `full` set.
    static constexpr std::size_t kOutputRoom = 163840;
    static constexpr std::size_t kMaxEntries = 8192;
    std::unique_ptr<char[]> output{new char[kOutputRoom]};
    std::size_t outputSize = 0;
    std::vector<std::uint32_t> ends;
    std::vector<std::uint32_t> countedBy;  // the entries counted up to and with each entry
    // For each entry: a byte, kCounted when the entry is counted, with the
    // length of the name its running count shows (at most 50), then that name.
    static constexpr unsigned char kCounted = 0x80;
    std::vector<char> shown;
    // The running counts of the entries, made by makeChunkCounts, and the
    // end of each entry's in `countEnds`.
    static constexpr std::size_t kCountRoom = 131072;
    std::unique_ptr<char[]> counts{new char[kCountRoom]};
    std::size_t countsSize = 0;
    std::vector<std::uint32_t> countEnds;
    std::uint32_t counted = 0;  // the entries counted
    // With work records for a binary index: the index line of each entry.
    IndexLineRun indexLines;

    // The entries whose location the conversion changes, in their order.
    struct Located {
        std::uint32_t entry;  // the entry's number in the chunk
        std::uint32_t at;     // where the location's opening bracket is in `output`
        std::uint32_t value;  // the location as the list gives it
        std::uint32_t name;   // where its TAG file name begins in `names`, or kSameName
        std::uint8_t span;    // the bytes of the location as made, its brackets included
    };
    // The entry names its TAG file as the located entry before it does.
    static constexpr std::uint32_t kSameName = UINT32_MAX;
    std::vector<Located> located;
    std::vector<char> names;  // the TAG file names as the list gives them, each ending in NUL

    std::uint32_t lines = 0;  // the lines converted, comments included
    bool stopped = false;     // the conversion ended before the last line
    bool full = false;        // ... because the output had no room for it
    std::size_t stopAt = 0;   // where in `input` the line it stopped at begins
};

// Converts the chunk's input lines into its output. The strings of the line
// parsers point into buffers of this call, so that chunks may be converted
// on several threads at once.
void convertTextChunk(TextChunk& chunk, const TextChunkForm& form);

// Gives the chunk's lists their room for the form, on the thread that makes
// the chunk, so that converting it later needs no more memory.
void reserveTextChunk(TextChunk& chunk, const TextChunkForm& form);

// Makes the running counts of the converted chunk's entries, the first
// counted entry getting `before` + 1.
void makeChunkCounts(TextChunk& chunk, std::uint32_t before);

}  // namespace qev

#endif
