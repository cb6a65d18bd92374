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
#include "scan/sjis.h"
#include "system/console.h"
#include "system/platform.h"

namespace qev {
namespace {

void cutAtCr(char* text) {
    if (char* cr = std::strchr(text, '\r')) *cr = '\0';
}

bool hasLocation(const Entry& entry) { return entry.locationText[0] != '\0'; }

ExitCode writeLine(EntryWriter& writer, const std::string& line) {
    return writeOutput(writer.output, line.data(), line.size());
}

}  // namespace

ExitCode writeTextTagLine(EntryWriter& writer, Entry& entry) {
    formatTextTagLine(entry, writer.textLine);
    return writeLine(writer, writer.textLine);
}

ExitCode writeTextIndexLine(EntryWriter& writer, Entry& entry) {
    // An entry without a key becomes a comment line and is not counted.
    if (!formatTextIndexLine(entry, writer.textLine)) --writer.entryCount;
    return writeLine(writer, writer.textLine);
}

namespace {

// Reads the packed time of the TAG file's last write; 0 when it cannot be
// opened or is no regular file. The file is found as the location converter
// finds it. Returns 0, 8 or 13.
ExitCode readTagFileTime(const char* tagFile, std::uint16_t* packed) {
    std::string name;
    nameTagFile(tagFile, name);
    *packed = 0;
    int fd = openTagFile(name);
    if (fd == -1) return kSuccess;
    if (fd < 0) return kTagFileNotFound;
    ExitCode code = kSuccess;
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
    if (std::strcmp(entry.tagFile, kListJump) != 0) {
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

ExitCode writeEntry(EntryWriter& writer, Entry& entry) {
    // With -D every entry goes to the work file, whatever the output.
    ExitCode code = writer.workDump ? writeWorkRecord(writer.workFile, entry)
                                    : outputModeOf(writer.modeFlags).write(writer, entry);
    if (code != kSuccess) return code;

    ++writer.entryCount;
    const char* shown = entry.tagFile;
    while (*shown == '\b') ++shown;
    printCounter(writer.entryCount, shown);
    return kSuccess;
}

}  // namespace qev
