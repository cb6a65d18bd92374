#include "parse/tag_list_binary_reader.h"

#include <cstring>

#include "formats/binary_tag_list.h"
#include "formats/tag_file_table.h"
#include "formats/tag_record.h"
#include "locate/location_converter.h"
#include "output/entry_writer.h"

namespace qev {

ExitCode readTagListHeader(RunState& state) {
    unsigned char* header = state.inputHeader;
    if (readInput(state.input, header, kBatchHeaderSize) != static_cast<long>(kBatchHeaderSize)) return kReadError;
    if (!hasBatchMagic(header)) return kBadBatchList;
    if (walkTagFileTable(header, state.inputTable) != TableWalk::Ok) return kBadBatchList;
    return kSuccess;
}

ExitCode readBinaryTagList(RunState& state) {
    ExitCode code = readTagListHeader(state);
    if (code != kSuccess) return code;
    const std::int16_t recordCount = batchRecordCount(state.inputHeader);
    TagRecord& record = state.inputRecord;
    Entry& entry = state.entry;
    for (std::int16_t i = 0; i < recordCount; ++i) {
        ++state.currentLine;
        unsigned char bytes[kTagRecordSize];
        if (readInput(state.input, bytes, kTagRecordSize) != static_cast<long>(kTagRecordSize)) return kReadError;
        decodeTagRecord(bytes, record);
        if (record.fileNumber < 0 || record.fileNumber > state.inputTable.count) return kBadBatchList;

        // The text ends at its first NUL, else after 83 bytes; it is cut at a CR.
        if (char* cr = std::strchr(record.text, '\r')) *cr = '\0';

        if (record.fileNumber == 0) {
            std::memcpy(state.listJump, kListJump, sizeof kListJump);
            entry.tagFile = state.listJump;
        } else {
            entry.tagFile = const_cast<char*>(
                tagFileEntryName(state.inputTable, static_cast<std::uint16_t>(record.fileNumber)));
        }
        entry.locationKind = kFilePointer;
        entry.locationText = " ";
        entry.location = record.location;
        entry.keyText = record.text;

        code = convertLocation(state);
        if (code != kSuccess && code != kTagFileNotFound) return code;
        code = writeEntry(state);
        if (code != kSuccess) return code;
    }
    return kSuccess;
}

}  // namespace qev
