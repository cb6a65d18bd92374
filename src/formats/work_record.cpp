#include "formats/work_record.h"

#include <cstring>

#include "formats/byte_order.h"
#include "scan/byte_scan.h"

namespace qev {
namespace {

// The location block: its mark and the location as 4 little-endian bytes.
void putLocationBlock(unsigned char* block, const Entry& entry) {
    if (entry.locationText[0] == '\0') block[0] = kNoLocationMark;
    else block[0] = entry.locationKind == 0 ? kLineNumberMark : kFilePointerMark;
    writeU32le(block + 1, entry.location);
}

// The sizes of the entry's record, measured once its tagFile is cut at its
// first CR (which this does).
struct WorkRecordParts {
    std::size_t nameSize = 0;    // the name and its NUL
    std::size_t textLength = 0;  // the key text without what ends it
    bool textHasCr = false;      // the text ends with the NUL alone
    std::size_t size = 0;        // the whole record
};

WorkRecordParts measureWorkRecord(Entry& entry) {
    WorkRecordParts parts;
    // Found by the reader: no CR in either.
    parts.nameSize = (entry.nameLengthKnown ? entry.tagFileLength : cutAtCr(entry.tagFile)) + std::size_t{1};
    if (entry.lengthsKnown) {
        parts.textLength = entry.keyTextLength;
    } else {
        parts.textLength = std::strlen(entry.keyText);
        parts.textHasCr = std::memchr(entry.keyText, '\r', parts.textLength) != nullptr;
    }
    parts.size = parts.nameSize + kLocationBlockSize + parts.textLength + (parts.textHasCr ? 1 : 3);
    return parts;
}

// Makes the measured record at `out`, which has room for parts.size bytes;
// returns the end of what it made.
unsigned char* putWorkRecord(unsigned char* out, const Entry& entry, const WorkRecordParts& parts) {
    unsigned char* at = out;
    std::memcpy(at, entry.tagFile, parts.nameSize);
    at += parts.nameSize;
    putLocationBlock(at, entry);
    at += kLocationBlockSize;
    std::memcpy(at, entry.keyText, parts.textLength);
    at += parts.textLength;
    if (parts.textHasCr) {
        *at = '\0';
        return at + 1;
    }
    std::memcpy(at, "\r\n", 3);
    return at + 3;
}

}  // namespace

ExitCode writeWorkRecord(OutputFile& work, Entry& entry) {
    const WorkRecordParts parts = measureWorkRecord(entry);
    // The record is made in the work file's buffer when it has room, the
    // common case; else it goes in its pieces.
    if (unsigned char* out = outputRoom(work, parts.size)) {
        commitOutput(work, static_cast<std::size_t>(putWorkRecord(out, entry, parts) - out));
        return kSuccess;
    }
    unsigned char block[kLocationBlockSize];
    putLocationBlock(block, entry);
    // A failed write is sticky: the last call reports any before it.
    writeOutput(work, entry.tagFile, parts.nameSize);
    writeOutput(work, block, sizeof block);
    writeOutput(work, entry.keyText, parts.textLength);
    if (parts.textHasCr) return writeOutput(work, "", 1);
    return writeOutput(work, "\r\n", 3);
}

namespace {

// Takes the record at the position when all of it is in the input's buffer
// already, the common case, in one copy; false (nothing read) otherwise. The
// buffer is not filled for it, so the file is read as the general way reads it.
bool takeBufferedRecord(InputFile& work, std::vector<char>& buffer, std::size_t* length) {
    const std::size_t held = work.end - work.begin;
    const unsigned char* bytes = nullptr;
    if (held == 0 || peekInput(work, held, &bytes) != static_cast<long>(held)) return false;
    WorkRecordView view;
    std::size_t size = 0;
    if (!viewRecordIn(bytes, held, view, &size)) return false;
    const auto* first = reinterpret_cast<const char*>(bytes);
    buffer.assign(first, first + size);
    if (!seekInput(work, tellInput(work) + size)) return false;
    if (length != nullptr) *length = size;
    return true;
}

}  // namespace

LineRead readWorkRecord(InputFile& work, std::vector<char>& buffer, std::size_t* length) {
    if (takeBufferedRecord(work, buffer, length)) return LineRead::Line;
    const std::uint64_t start = tellInput(work);
    buffer.clear();
    LineRead result = readInputThrough(work, '\0', buffer);
    if (result == LineRead::Failed) return result;
    if (result == LineRead::End && buffer.empty()) return result;
    // A record cut short by the end of the file is taken as far as it goes,
    // completed with zero bytes so that it decodes like any other.
    bool cut = result == LineRead::End;
    if (cut) buffer.push_back('\0');
    const std::size_t blockStart = buffer.size();
    if (!cut) {
        char block[kLocationBlockSize];
        long n = readInput(work, block, sizeof block);
        if (n < 0) return LineRead::Failed;
        buffer.insert(buffer.end(), block, block + n);
        cut = n < static_cast<long>(sizeof block);
    }
    buffer.resize(blockStart + kLocationBlockSize, '\0');
    if (!cut) {
        result = readInputThrough(work, '\0', buffer);
        if (result == LineRead::Failed) return result;
        cut = result == LineRead::End;
    }
    if (cut) buffer.push_back('\0');
    if (length != nullptr) *length = static_cast<std::size_t>(tellInput(work) - start);
    return LineRead::Line;
}

LineRead viewWorkRecordBeyondBuffer(InputFile& work, std::vector<char>& spare, WorkRecordView& view) {
    std::size_t size = 0;
    const unsigned char* bytes = nullptr;
    // The buffer is filled up behind what is left of the record.
    if (work.end - work.begin < work.capacity && work.fd >= 0 && !work.atEnd) {
        const long held = peekInput(work, work.capacity, &bytes);
        if (held < 0) return LineRead::Failed;
        if (held > 0 && viewRecordIn(bytes, static_cast<std::size_t>(held), view, &size))
            return seekInput(work, tellInput(work) + size) ? LineRead::Line : LineRead::Failed;
    }
    // Longer than the buffer, or cut short by the end of the file.
    LineRead read = readWorkRecord(work, spare);
    if (read != LineRead::Line) return read;
    viewRecordIn(reinterpret_cast<const unsigned char*>(spare.data()), spare.size(), view, &size);
    return LineRead::Line;
}

unsigned char decodeWorkRecord(std::vector<char>& buffer, Entry& entry) {
    char* base = buffer.data();
    entry.tagFile = base;
    entry.lengthsKnown = false;
    entry.nameLengthKnown = false;
    std::size_t nameEnd = std::strlen(base);
    auto* block = reinterpret_cast<unsigned char*>(base + nameEnd + 1);
    unsigned char mark = block[0];
    entry.location = readU32le(block + 1);
    entry.keyText = base + nameEnd + 1 + kLocationBlockSize;
    cutAtCr(entry.keyText);
    return mark;
}

}  // namespace qev
