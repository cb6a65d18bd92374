#include "output/entry_writer.h"

#include <cstring>
#include <string>

#include "formats/binary_tag_list.h"
#include "formats/byte_order.h"
#include "formats/work_record.h"
#include "locate/tag_file.h"
#include "scan/byte_scan.h"
#include "scan/sjis.h"
#include "system/console.h"
#include "system/platform.h"

namespace qev {
namespace {

constexpr std::size_t kIndexKeyWidth = 20;

void cutAtCr(char* text) {
    if (char* cr = std::strchr(text, '\r')) *cr = '\0';
}

bool hasLocation(const Entry& entry) { return entry.locationText[0] != '\0'; }

// The "(0000012)" or "<0000012>" of a text line.
void appendLocation(std::string& line, const Entry& entry) {
    bool pointer = entry.locationKind == kFilePointer;
    line.push_back(pointer ? '<' : '(');
    appendNumber(line, entry.location, 7);
    line.push_back(pointer ? '>' : ')');
}

ExitCode writeLine(RunState& state, const std::string& line) {
    return writeOutput(state.output, line.data(), line.size()) ? kSuccess : kWriteError;
}

ExitCode writeTextTagLine(RunState& state) {
    Entry& entry = state.entry;
    cutAtCr(entry.tagFile);
    cutAtCr(entry.keyText);
    std::string& line = state.textLine;
    line = entry.tagFile;
    if (hasLocation(entry)) {
        line.push_back(' ');
        appendLocation(line, entry);
    }
    if (entry.keyText[0] != '\0') line += " :";
    line += entry.keyText;
    line += "\r\n";
    return writeLine(state, line);
}

ExitCode writeTextIndexLine(RunState& state) {
    Entry& entry = state.entry;
    cutAtCr(entry.tagFile);
    char* text = skipSet(entry.keyText, kBlanks);
    cutAtCr(text);

    // The key: the first word, at most 20 bytes, never splitting a
    // double-byte character.
    char key[kIndexKeyWidth + 1];
    std::size_t keyLength = 0;
    const char* rest = text;
    while (*rest != '\0' && *rest != ' ' && *rest != '\t' && keyLength < kIndexKeyWidth) {
        if (isLeadByte(static_cast<unsigned char>(*rest)) && rest[1] != '\0') {
            if (keyLength + 2 > kIndexKeyWidth) break;
            key[keyLength++] = *rest++;
        }
        key[keyLength++] = *rest++;
    }
    key[keyLength] = '\0';
    toUpperSjis(key);
    if (keyLength == 0) {
        // An entry without a key becomes a comment line and is not counted.
        key[0] = ';';
        key[1] = '\0';
        keyLength = 1;
        --state.entryCount;
    }

    std::string& line = state.textLine;
    line.assign(key, keyLength);
    line.append(kIndexKeyWidth - keyLength, ' ');
    line += " = ";
    line += entry.tagFile;
    if (hasLocation(entry)) {
        line.push_back(' ');
        appendLocation(line, entry);
    }
    if (*rest != '\0') line += " :";
    line += rest;
    line += "\r\n";
    return writeLine(state, line);
}

// Two table names match when they are equal with A to Z taken as a to z,
// byte by byte (the trail byte of a double-byte character included).
bool sameTableName(const char* a, const char* b) {
    auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; };
    for (;; ++a, ++b) {
        unsigned char x = fold(static_cast<unsigned char>(*a));
        unsigned char y = fold(static_cast<unsigned char>(*b));
        if (x != y) return false;
        if (x == 0) return true;
    }
}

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
ExitCode findTableEntry(RunState& state, const std::string& listed, std::uint16_t* fileNumber) {
    Entry& entry = state.entry;
    unsigned char* header = state.outputHeader;
    std::uint16_t fileCount = readU16le(header + kFileCountOffset);
    for (std::uint16_t i = 0; i < fileCount; ++i) {
        if (sameTableName(reinterpret_cast<const char*>(header + state.outputNames[i]), entry.tagFile)) {
            *fileNumber = static_cast<std::uint16_t>(i + 1);
            return kSuccess;
        }
    }
    std::size_t start = kTagFileTableOffset;
    if (fileCount > 0) {
        std::size_t last = state.outputNames[fileCount - 1];
        start = last + std::strlen(reinterpret_cast<const char*>(header + last)) + 1 + kTableEntryTrailer;
    }
    if (start > kLastTableEntryStart || fileCount >= kTagFileLimit) return kTooManyTagFiles;
    std::size_t nameLength = std::strlen(entry.tagFile);
    if (nameLength > kMaxTagFileName) return kInvalidTagFileName;
    std::memcpy(header + start, entry.tagFile, nameLength + 1);
    state.outputNames[fileCount] = static_cast<std::uint16_t>(start);
    ++fileCount;
    writeU16le(header + kFileCountOffset, fileCount);
    *fileNumber = fileCount;

    std::uint16_t fileTime = 0;
    ExitCode code = readTagFileTime(listed.c_str(), &fileTime);
    if (code != kSuccess) return code;
    writeU16le(header + start + nameLength + 1, fileTime);
    std::uint64_t recordAt = tellOutput(state.output);
    writeU32le(header + start + nameLength + 1 + kFileTimeSize, static_cast<std::uint32_t>(recordAt));
    return kSuccess;
}

ExitCode writeTagRecord(RunState& state) {
    Entry& entry = state.entry;
    cutAtCr(entry.tagFile);
    if (entry.locationKind == kLineNumber || !hasLocation(entry)) entry.location = 0;
    unsigned char record[kTagRecordSize] = {};
    writeU32le(record + kRecordLocationOffset, entry.location);
    std::strncpy(reinterpret_cast<char*>(record + kRecordTextOffset), entry.keyText, kRecordTextSize);
    // The file is found from the name as listed, as the location converter
    // found it: a %name% reference keeps its case.
    const std::string listed = entry.tagFile;
    toUpperSjis(entry.tagFile);

    std::uint16_t fileNumber = 0;
    if (std::strcmp(entry.tagFile, "LIST_JUMP") != 0) {
        ExitCode code = findTableEntry(state, listed, &fileNumber);
        if (code != kSuccess) return code;
    }
    if (readU16le(state.outputHeader + kFileCountOffset) >= kTagFileLimit) return kTooManyTagFiles;
    std::uint16_t recordCount = readU16le(state.outputHeader + kRecordCountOffset);
    if (recordCount >= kMaxRecords) return kTooManyRecords;
    writeU16le(state.outputHeader + kRecordCountOffset, static_cast<std::uint16_t>(recordCount + 1));
    writeU16le(record + kRecordFileNumberOffset, fileNumber);
    return writeOutput(state.output, record, sizeof record) ? kSuccess : kWriteError;
}

}  // namespace

ExitCode writeEntry(RunState& state) {
    const std::uint16_t flags = state.mode.modeFlags;
    ExitCode code;
    if (state.mode.workDump || ((flags & kOutputIndex) && (flags & kOutputBinary)))
        code = writeWorkRecord(state.workFile, state.entry);
    else if (flags & kOutputIndex)
        code = writeTextIndexLine(state);
    else if (flags & kOutputBinary)
        code = writeTagRecord(state);
    else
        code = writeTextTagLine(state);
    if (code != kSuccess) return code;

    ++state.entryCount;
    const char* shown = state.entry.tagFile;
    while (*shown == '\b') ++shown;
    printCounter(state.entryCount, shown);
    return kSuccess;
}

}  // namespace qev
