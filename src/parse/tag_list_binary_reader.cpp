/*
 * Reads a binary TAG list front to back: the header once, then one fixed-size record a call until
 * the header's record count is reached. The entry holds pointers into the reader: its name lies in
 * the header's table or in listJump, its key in inputRecord, which the next record overwrites. An
 * entry must therefore be used before the next call.
 */
#include "parse/tag_list_binary_reader.h"

#include <cstring>

#include "formats/binary_tag_list.h"
#include "formats/tag_file_table.h"
#include "formats/tag_record.h"
#include "scan/byte_scan.h"

namespace qev {
namespace {

EntryRead fail(ExitCode code) { return {.status = EntryStatus::Failed, .code = code}; }

}  // namespace

ExitCode readTagListHeader(ListReader& reader) {
    if (reader.headerRead) return kSuccess;
    unsigned char* header = reader.inputHeader;
    const ExitCode code = readInputWhole(reader.input, header, kBatchHeaderSize);
    if (code != kSuccess) return code;
    if (!hasBatchMagic(header)) return kBadBatchList;
    reader.tableWalk = walkTagFileTable(header, reader.inputTable);
    if (reader.tableWalk != TableWalk::Ok && !reader.tolerant) return kBadBatchList;
    // Set even when a tolerated table walked only in part: nextTagRecord goes by this flag to read
    // on despite the code, and later calls return success.
    reader.headerRead = true;
    return reader.tableWalk == TableWalk::Ok ? kSuccess : kBadBatchList;
}

EntryRead nextTagRecord(ListReader& reader, Entry& entry) {
    // Read tolerantly, a table that does not walk is read on as far as it does.
    ExitCode code = readTagListHeader(reader);
    if (code != kSuccess && !reader.headerRead) return fail(code);
    if (reader.recordsRead >= batchRecordCount(reader.inputHeader)) return {.status = EntryStatus::End};

    ++reader.currentLine;
    ++reader.recordsRead;
    // currentLine is already raised here, so records are numbered from 1.
    reader.lineOffset = tagRecordOffset(reader.currentLine);
    unsigned char bytes[kTagRecordSize];
    code = readInputWhole(reader.input, bytes, kTagRecordSize);
    if (code != kSuccess) return fail(code);
    TagRecord& record = reader.inputRecord;
    decodeTagRecord(bytes, record);
    // Number 0 passes, as it stands for LIST_JUMP. With a table of 3 files, 1 to 3 name its
    // entries, while 4 or -1 is turned away.
    if (record.fileNumber < 0 || record.fileNumber > reader.inputTable.count) {
        if (reader.tolerant) return refused(Refusal::NoTableEntry);
        return fail(kBadBatchList);
    }

    // The text ends at its first NUL, else after 83 bytes; it is cut at a CR.
    cutAtCr(record.text);

    const auto number = static_cast<std::uint16_t>(record.fileNumber);
    reader.hasFileTime = number != 0;
    if (number == 0) {
        // Copied afresh for each such record, since a writer may have cut or upper-cased the last
        // one in place.
        std::memcpy(reader.listJump, kListJump, sizeof kListJump);
        entry.tagFile = reader.listJump;
        reader.fileTime = 0;
    } else {
        entry.tagFile = const_cast<char*>(tagFileEntryName(reader.inputTable, number));
        reader.fileTime = tagFileEntryTime(reader.inputTable, number);
    }
    entry.locationKind = kFilePointer;
    // Not empty, because an empty locationText marks an entry without a location.
    entry.locationText = " ";
    entry.location = record.location;
    entry.keyText = record.text;
    return {.status = EntryStatus::Entry};
}

}  // namespace qev
