#include "formats/work_record.h"

#include <cstring>

#include "formats/byte_order.h"

namespace qev {

ExitCode writeWorkRecord(OutputFile& work, Entry& entry) {
    if (char* cr = std::strchr(entry.tagFile, '\r')) *cr = '\0';
    unsigned char block[kLocationBlockSize];
    if (entry.locationText[0] == '\0') block[0] = kNoLocationMark;
    else block[0] = entry.locationKind == 0 ? kLineNumberMark : kFilePointerMark;
    writeU32le(block + 1, entry.location);
    // A failed write is sticky: the last call reports any before it.
    writeOutput(work, entry.tagFile, std::strlen(entry.tagFile) + 1);
    writeOutput(work, block, sizeof block);
    writeOutput(work, entry.keyText, std::strlen(entry.keyText));
    if (std::strchr(entry.keyText, '\r') != nullptr) return writeOutput(work, "", 1);
    return writeOutput(work, "\r\n", 3);
}

LineRead readWorkRecord(InputFile& work, std::vector<char>& buffer, std::size_t* length) {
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

ExitCode readWorkRecordAt(InputFile& work, std::uint64_t offset, std::size_t length, std::vector<char>& buffer) {
    buffer.assign(length + kLocationBlockSize + 3, '\0');
    return readInputAt(work, offset, buffer.data(), length) ? kSuccess : kReadError;
}

unsigned char decodeWorkRecord(std::vector<char>& buffer, Entry& entry) {
    char* base = buffer.data();
    entry.tagFile = base;
    std::size_t nameEnd = std::strlen(base);
    auto* block = reinterpret_cast<unsigned char*>(base + nameEnd + 1);
    unsigned char mark = block[0];
    entry.location = readU32le(block + 1);
    entry.keyText = base + nameEnd + 1 + kLocationBlockSize;
    if (char* cr = std::strchr(entry.keyText, '\r')) *cr = '\0';
    return mark;
}

}  // namespace qev
