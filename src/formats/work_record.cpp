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
    bool ok = writeOutput(work, entry.tagFile, std::strlen(entry.tagFile) + 1) &&
              writeOutput(work, block, sizeof block) &&
              writeOutput(work, entry.keyText, std::strlen(entry.keyText));
    if (ok) {
        if (std::strchr(entry.keyText, '\r') != nullptr) ok = writeOutput(work, "", 1);
        else ok = writeOutput(work, "\r\n", 3);
    }
    return ok ? kSuccess : kWriteError;
}

int readWorkRecord(InputFile& work, std::vector<char>& buffer) {
    std::uint64_t start = tellInput(work);
    std::size_t held = 0;
    std::size_t nameEnd = std::string::npos;
    std::size_t length = 0;
    for (;;) {
        buffer.resize(held + kWorkReadSize + 1);
        long n = readInput(work, buffer.data() + held, kWorkReadSize);
        if (n < 0) return -2;
        if (n == 0 && held == 0) return -1;
        std::size_t searchFrom = held;
        held += static_cast<std::size_t>(n);
        if (nameEnd == std::string::npos) {
            const void* nul = std::memchr(buffer.data() + searchFrom, 0, held - searchFrom);
            if (nul != nullptr) nameEnd = static_cast<std::size_t>(static_cast<const char*>(nul) - buffer.data());
        }
        if (nameEnd != std::string::npos && nameEnd + 1 + kLocationBlockSize <= held) {
            std::size_t textStart = nameEnd + 1 + kLocationBlockSize;
            std::size_t from = searchFrom > textStart ? searchFrom : textStart;
            const void* nul = std::memchr(buffer.data() + from, 0, held - from);
            if (nul != nullptr) {
                length = static_cast<std::size_t>(static_cast<const char*>(nul) - buffer.data()) + 1;
                break;
            }
        }
        if (n == 0) {
            // A record cut short by the end of the file: take what is there.
            buffer.resize(held + kLocationBlockSize + 2);
            std::memset(buffer.data() + held, 0, kLocationBlockSize + 2);
            length = held;
            break;
        }
    }
    if (buffer.size() <= length) buffer.resize(length + 1);
    buffer[length] = '\0';
    if (!seekInput(work, start + length)) return -2;
    return 0;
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
