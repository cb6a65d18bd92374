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
#include "locate/line_table.h"
#include "run/run_mode.h"
#include "scan/line_reader.h"
#include "system/file_stream.h"

namespace qev {

inline constexpr std::size_t kIndexTextSize = 2001;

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

    // LIST_JUMP as the current entry's name when a binary TAG list names
    // it: writable, as every entry's name is, for the writers cut and
    // upper-case it in place.
    char listJump[sizeof kListJump] = {};
};

}  // namespace qev

#endif
