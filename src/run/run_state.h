// The state of one run: the parsed command line, the current entry, the
// counters, the open files and the buffers that the readers and writers
// share. One RunState lives for the whole process; procedures take it as a
// parameter so that a test can build its own.
#ifndef QEV_RUN_RUN_STATE_H
#define QEV_RUN_RUN_STATE_H

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "formats/binary_tag_list.h"
#include "formats/entry.h"
#include "formats/tag_file_table.h"
#include "formats/tag_record.h"
#include "run/run_mode.h"
#include "scan/line_reader.h"
#include "system/file_stream.h"

namespace qev {

// The line-start offsets of one TAG file: entry 0 is 0, entry k the offset of
// line k, entry lineCount the size of the file. A start at or past 4 GiB can
// never be a file pointer, so only the entries below it are stored; the lines
// after them are counted in lineCount all the same.
struct LineTable {
    std::vector<std::uint32_t> offsets;
    std::uint32_t lineCount = 0;
    std::string cachedName;  // expanded, upper-cased name of the file held; empty when none
};

inline constexpr std::size_t kLineTableBudget = 256u << 20;  // bytes of kept line tables

// The LineTables of every TAG file measured in the run, the most recently
// used first, found by cachedName. Past the budget (bytes of the tables) the
// least recently used are dropped, all but the newest. A table is measured
// into `unkept`; a name that is never kept leaves it there, for the one
// entry that named it.
struct LineTableStore {
    std::list<LineTable> tables;
    std::unordered_map<std::string, std::list<LineTable>::iterator> byName;
    std::size_t bytesHeld = 0;
    std::size_t budget = kLineTableBudget;
    LineTable unkept;
    std::string name;  // the name of the current entry's TAG file, kept for its capacity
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

    TagFileTable outputTable{.header = outputHeader};  // the output's TagFileTable
    TagFileTable inputTable{.header = inputHeader};    // the input's TagFileTable
    TagRecord inputRecord;                              // the TAG record being read

    LineTableStore lineTables;
    std::string textLine;  // the text line being written, kept for its capacity

    // Writable texts that an entry may point at.
    char emptyText[1] = {0};
    char listJump[10] = {'L', 'I', 'S', 'T', '_', 'J', 'U', 'M', 'P', 0};
};

}  // namespace qev

#endif
