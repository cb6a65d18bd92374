// The state of one run: the parsed command line, the current entry, the
// counters, the open files and the buffers that the readers and writers
// share. One RunState lives for the whole process; procedures take it as a
// parameter so that a test can build its own.
#ifndef QEV_RUN_RUN_STATE_H
#define QEV_RUN_RUN_STATE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/binary_tag_list.h"
#include "run/entry.h"
#include "run/file_stream.h"
#include "run/run_mode.h"
#include "scan/line_reader.h"

namespace qev {

// The line-start offsets of one TAG file: entry 0 is 0, entry k the offset of
// line k, entry lineCount the size of the file.
struct LineTable {
    std::vector<std::uint32_t> offsets;
    std::uint32_t lineCount = 0;
    std::string cachedName;  // expanded, upper-cased name of the file held; empty when none
};

inline constexpr std::size_t kIndexTextSize = 2001;
inline constexpr std::size_t kMaxCachedName = 60;

struct RunState {
    RunMode mode;
    Entry entry;
    std::uint32_t currentLine = 0;
    std::uint32_t entryCount = 0;
    // Entries whose location could not be converted, and the TAG file name of
    // the first of them as the list writes it.
    std::uint32_t unconvertedCount = 0;
    std::string firstUnconvertedName;

    InputFile input;
    OutputFile output;
    OutputFile workFile;
    std::string workFileName;

    char lineBuffer[kLineBufferSize] = {};     // the shared line buffer
    char indexText[kIndexTextSize] = {};       // the text of an index entry
    unsigned char inputHeader[kBatchHeaderSize] = {};
    unsigned char outputHeader[kBatchHeaderSize] = {};

    // The output's TagFileTable: where each entry's name begins in outputHeader.
    std::uint16_t outputNames[kMaxTagFileSlots] = {};
    // The input's TagFileTable: where each entry's name begins in inputHeader.
    std::uint16_t inputNames[kMaxTagFileSlots] = {};
    unsigned char recordBuffer[kTagRecordSize + 1] = {};  // one TAG record and a NUL

    LineTable lineTable;
    std::string textLine;  // the text line being written, kept for its capacity

    // Writable texts that an entry may point at.
    char emptyText[1] = {0};
    char oneBlank[2] = {' ', 0};
    char listJump[10] = {'L', 'I', 'S', 'T', '_', 'J', 'U', 'M', 'P', 0};
};

}  // namespace qev

#endif
