#include "output/entry_writer.h"

#include <cstring>
#include <string>

#include "formats/binary_tag_list.h"
#include "formats/byte_order.h"
#include "formats/tag_file_table.h"
#include "formats/tag_record.h"
#include "formats/text_line.h"
#include "formats/work_record.h"
#include "locate/tag_file.h"
#include "output/output_modes.h"
#include "scan/byte_scan.h"
#include "scan/sjis.h"
#include "system/console.h"
#include "system/platform.h"

namespace qev {
namespace {

bool hasLocation(const Entry& entry) { return entry.locationText[0] != '\0'; }

// Makes a text line with `put` straight in the output's buffer when it has
// room for the line's longest form, else in writer.textLine, written from there.
// `put` is a template argument, so that it is made in line here.
template <auto put, typename Parts>
ExitCode putLine(EntryWriter& writer, const Entry& entry, const Parts& parts) {
    if (unsigned char* room = outputRoom(writer.output, parts.room)) {
        char* start = reinterpret_cast<char*>(room);
        commitOutput(writer.output, static_cast<std::size_t>(put(entry, parts, start) - start));
        return kSuccess;
    }
    std::string& line = writer.textLine;
    line.resize(parts.room);
    line.resize(static_cast<std::size_t>(put(entry, parts, line.data()) - line.data()));
    return writeOutput(writer.output, line.data(), line.size());
}

}  // namespace

ExitCode writeTextTagLine(EntryWriter& writer, Entry& entry) {
    return putLine<putTextTagLine>(writer, entry, measureTextTagLine(entry));
}

ExitCode writeTextIndexLine(EntryWriter& writer, Entry& entry) {
    TextIndexLineParts parts{};
    measureTextIndexLine(entry, parts);
    // An entry without a key becomes a comment line and is not counted.
    if (!parts.hasKey) --writer.entryCount;
    return putLine<putTextIndexLine>(writer, entry, parts);
}

namespace {

// Reads the packed time of the TAG file's last write; 0 when it cannot be
// opened or is no regular file. The file is found as the location converter
// finds it. Returns 0, 8 or 13.
ExitCode readTagFileTime(const char* tagFile, std::uint16_t* packed) {
    std::string name;
    nameTagFile(tagFile, name);
    *packed = 0;
    int fd = -1;
    ExitCode code = openTagFile(name, &fd);
    if (code != kSuccess || fd < 0) return code;
    if (platform::ops().dosTime(fd, packed) != 0) code = kTagFileNotFound;
    if (platform::ops().close(fd) != 0 && code == kSuccess) code = kUndefinedError;
    return code;
}

// Finds or adds the TagFileTable entry of the entry's TAG file and returns
// its number in `fileNumber`. `listed` is the name before upper-casing, from
// which the time of a new file is read.
ExitCode findTableEntry(EntryWriter& writer, const char* tagFile, const std::string& listed,
                        std::uint16_t* fileNumber) {
    TagFileTable& table = writer.outputTable;
    *fileNumber = findTagFileEntry(table, tagFile);
    if (*fileNumber != 0) return kSuccess;
    ExitCode code = appendTagFileEntry(table, tagFile, fileNumber);
    if (code != kSuccess) return code;

    std::uint16_t fileTime = 0;
    code = readTagFileTime(listed.c_str(), &fileTime);
    if (code != kSuccess) return code;
    setTagFileEntryTime(table, *fileNumber, fileTime);
    setTagFileEntryFirstRecord(table, *fileNumber, static_cast<std::uint32_t>(tellOutput(writer.output)));
    return kSuccess;
}

}  // namespace

ExitCode writeTagRecord(EntryWriter& writer, Entry& entry) {
    cutAtCr(entry.tagFile);
    if (entry.locationKind == kLineNumber || !hasLocation(entry)) entry.location = 0;
    // The file is found from the name as listed, as the location converter
    // found it: a %name% reference keeps its case.
    const std::string listed = entry.tagFile;
    toUpperSjis(entry.tagFile);

    std::uint16_t fileNumber = 0;
    if (!namesListJump(entry.tagFile)) {
        ExitCode code = findTableEntry(writer, entry.tagFile, listed, &fileNumber);
        if (code != kSuccess) return code;
    }
    // Checked for every record: the 100th distinct TAG file ends the run.
    if (writer.outputTable.count >= kMaxTagFileSlots) return kTooManyTagFiles;
    const auto recordCount = static_cast<std::uint16_t>(batchRecordCount(writer.outputHeader));
    if (recordCount >= kMaxRecords) return kTooManyRecords;
    setBatchRecordCount(writer.outputHeader, static_cast<std::uint16_t>(recordCount + 1));
    unsigned char record[kTagRecordSize];
    encodeTagRecord(record, fileNumber, entry.keyText, entry.location);
    return writeOutput(writer.output, record, sizeof record);
}

ExitCode writeWorkEntry(EntryWriter& writer, Entry& entry) {
    ExitCode code = writeWorkRecord(writer.workFile, entry);
    if (code == kSuccess && writer.indexLines != nullptr)
        noteIndexEntry(*writer.indexLines, entry, tellOutput(writer.workFile));
    return code;
}

ExitCode writeEntry(EntryWriter& writer, Entry& entry) {
    // With -D every entry goes to the work file, whatever the output.
    ExitCode code = writer.workDump ? writeWorkEntry(writer, entry)
                                    : outputModeOf(writer.modeFlags).write(writer, entry);
    if (code != kSuccess) return code;

    ++writer.entryCount;
    if (entry.nameLengthKnown) {
        // The name's length is known: the count shows the most of it that
        // printCounter would, past its backspaces.
        const char* shown = entry.tagFile;
        while (*shown == '\b') ++shown;
        const std::size_t length = entry.tagFileLength - static_cast<std::size_t>(shown - entry.tagFile);
        printCounterName(writer.entryCount, shown, length < kShownNameBytes ? length : kShownNameBytes);
    } else {
        printCounter(writer.entryCount, entry.tagFile);
    }
    return kSuccess;
}

}  // namespace qev
