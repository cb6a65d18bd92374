// The entry writer: puts the current entry into the output as a text TAG
// line, a text index line or a TAG record of a binary TAG list, or into the
// work file as a work record (for a binary index, or with -D), then counts
// it and refreshes the running count behind the progress line.
#ifndef QEV_OUTPUT_ENTRY_WRITER_H
#define QEV_OUTPUT_ENTRY_WRITER_H

#include <cstdint>
#include <memory>
#include <string>

#include "formats/binary_tag_list.h"
#include "formats/entry.h"
#include "formats/tag_file_table.h"
#include "output/index_lines.h"
#include "system/exit_code.h"
#include "system/file_stream.h"

namespace qev {

// What the writers and the index builder write with: the output and the work
// file, the binary TAG list's header and its TagFileTable, the count of
// entries written, and the run's modeFlags (see formats/list_form.h) and -D.
struct EntryWriter {
    std::uint16_t modeFlags = 0;
    bool workDump = false;  // -D: every entry goes to the work file, which is kept
    std::uint32_t entryCount = 0;
    std::uint32_t workReads = 0;  // the reads of the index build's hash pass, the one that finds the end too

    OutputFile output;
    OutputFile workFile;
    std::string workFileName;

    unsigned char outputHeader[kBatchHeaderSize] = {};
    TagFileTable outputTable{.header = outputHeader};  // the output's TagFileTable
    std::string textLine;  // the text line being written, kept for its capacity
    // For a binary index: the lines of its build, made as the work file is written.
    std::unique_ptr<IndexLines> indexLines;
};

// Stores `entry` as a work record and, for a binary index, notes its line
// for the build. Returns 0 or 9.
ExitCode writeWorkEntry(EntryWriter& writer, Entry& entry);

// Writes `entry` in the form of the output (see output_modes.h), counts it
// and shows the count. Returns 0, 9 when a write fails, or for a binary TAG
// list 8, 11, 13, 16 or 17.
ExitCode writeEntry(EntryWriter& writer, Entry& entry);

// The writers of one form each. Each returns 0 or 9, and writeTagRecord also
// 8, 11, 13, 16 or 17.
ExitCode writeTextTagLine(EntryWriter& writer, Entry& entry);
ExitCode writeTextIndexLine(EntryWriter& writer, Entry& entry);
ExitCode writeTagRecord(EntryWriter& writer, Entry& entry);

}  // namespace qev

#endif
