#include "parse/tag_list_binary_reader.h"

#include <cstring>

#include "formats/binary_tag_list.h"
#include "formats/tag_file_table.h"
#include "formats/tag_record.h"
#include "locate/location_converter.h"
#include "output/entry_writer.h"

namespace qev {

ExitCode readTagListHeader(ListReader& reader) {
    unsigned char* header = reader.inputHeader;
    if (readInput(reader.input, header, kBatchHeaderSize) != static_cast<long>(kBatchHeaderSize)) return kReadError;
    if (!hasBatchMagic(header)) return kBadBatchList;
    if (walkTagFileTable(header, reader.inputTable) != TableWalk::Ok) return kBadBatchList;
    return kSuccess;
}

ExitCode readBinaryTagList(AnalysisPhase phase) {
    ListReader& reader = phase.reader;
    ExitCode code = readTagListHeader(reader);
    if (code != kSuccess) return code;
    const std::int16_t recordCount = batchRecordCount(reader.inputHeader);
    TagRecord& record = reader.inputRecord;
    Entry& entry = phase.entry;
    for (std::int16_t i = 0; i < recordCount; ++i) {
        ++reader.currentLine;
        unsigned char bytes[kTagRecordSize];
        if (readInput(reader.input, bytes, kTagRecordSize) != static_cast<long>(kTagRecordSize)) return kReadError;
        decodeTagRecord(bytes, record);
        if (record.fileNumber < 0 || record.fileNumber > reader.inputTable.count) return kBadBatchList;

        // The text ends at its first NUL, else after 83 bytes; it is cut at a CR.
        if (char* cr = std::strchr(record.text, '\r')) *cr = '\0';

        if (record.fileNumber == 0) {
            std::memcpy(reader.listJump, kListJump, sizeof kListJump);
            entry.tagFile = reader.listJump;
        } else {
            entry.tagFile = const_cast<char*>(
                tagFileEntryName(reader.inputTable, static_cast<std::uint16_t>(record.fileNumber)));
        }
        entry.locationKind = kFilePointer;
        entry.locationText = " ";
        entry.location = record.location;
        entry.keyText = record.text;

        code = convertLocation(entry, phase.conversion, phase.location);
        if (code != kSuccess && code != kTagFileNotFound) return code;
        code = writeEntry(phase.writer, entry);
        if (code != kSuccess) return code;
    }
    return kSuccess;
}

}  // namespace qev
