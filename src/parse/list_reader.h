// What the list readers read with: their own record (the input, its line
// buffer, a binary TAG list's header, TagFileTable and TAG record, an index
// entry's text and the line count), and the analysis phase that joins it to
// the current entry and to the records of the converter and the writer that
// each entry is handed to.
#ifndef QEV_PARSE_LIST_READER_H
#define QEV_PARSE_LIST_READER_H

#include <cstdint>

#include "formats/binary_tag_list.h"
#include "formats/entry.h"
#include "formats/tag_file_table.h"
#include "formats/tag_record.h"
#include "formats/text_line.h"
#include "locate/conversion_option.h"
#include "locate/location_converter.h"
#include "output/entry_writer.h"
#include "scan/line_reader.h"
#include "scan/line_source.h"
#include "system/file_stream.h"

namespace qev {

struct ListReader {
    InputFile input;
    bool binary = false;  // the input is a binary list
    LineSource lines;     // where a text list's lines come from (lines.utf8: a UTF-8 list)
    std::uint32_t currentLine = 0;

    char lineBuffer[kLineBufferSize] = {};  // the line being read
    char indexText[kIndexTextSize] = {};    // the text of an index entry
    unsigned char inputHeader[kBatchHeaderSize] = {};
    TagFileTable inputTable{.header = inputHeader};  // the input's TagFileTable
    TagRecord inputRecord;                           // the TAG record being read

    // LIST_JUMP as the current entry's name when a binary TAG list names
    // it: writable, as every entry's name is, for the writers cut and
    // upper-case it in place.
    char listJump[sizeof kListJump] = {};
};

// One reading of the input: each entry the reader fills goes through the
// location converter (with the run's conversion option) and the writer.
struct AnalysisPhase {
    ListReader& reader;
    Entry& entry;
    ConversionOption conversion;
    LocationState& location;
    EntryWriter& writer;
};

}  // namespace qev

#endif
