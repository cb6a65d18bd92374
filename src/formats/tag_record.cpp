/*
 * Converts TAG records between their file bytes and a struct, and reads and writes the record
 * count and magic of the list header. The caller passes buffers that hold a whole record or
 * header.
 */
#include "formats/tag_record.h"

#include <cstring>

#include "formats/byte_order.h"

namespace qev {

void decodeTagRecord(const unsigned char* bytes, TagRecord& record) {
    record.fileNumber = static_cast<std::int16_t>(readU16le(bytes + kRecordFileNumberOffset));
    const unsigned char* text = bytes + kRecordTextOffset;
    const void* nul = std::memchr(text, 0, kRecordTextSize);
    // A full field has no NUL, so its length is 83 and the terminator below goes into the extra
    // 84th byte of record.text.
    record.textLength = nul != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - text)
                                       : kRecordTextSize;
    std::memcpy(record.text, text, record.textLength);
    record.text[record.textLength] = '\0';
    record.location = readU32le(bytes + kRecordLocationOffset);
}

void encodeTagRecord(unsigned char* bytes, std::uint16_t fileNumber, const char* text, std::uint32_t location) {
    std::memset(bytes, 0, kTagRecordSize);
    writeU16le(bytes + kRecordFileNumberOffset, fileNumber);
    // Stops after 83 bytes, offsets 2 to 84, so a long text cannot reach the location at 85.
    std::strncpy(reinterpret_cast<char*>(bytes + kRecordTextOffset), text, kRecordTextSize);
    writeU32le(bytes + kRecordLocationOffset, location);
}

std::int16_t batchFileCount(const unsigned char* header) {
    // Bytes FF FF give -1, so a caller has to expect negative counts.
    return static_cast<std::int16_t>(readU16le(header + kFileCountOffset));
}

std::int16_t batchRecordCount(const unsigned char* header) {
    return static_cast<std::int16_t>(readU16le(header + kRecordCountOffset));
}

// Keep count within kMaxRecords; 32768 would read back as -32768.
void setBatchRecordCount(unsigned char* header, std::uint16_t count) { writeU16le(header + kRecordCountOffset, count); }

void putBatchMagic(unsigned char* header) { std::memcpy(header + kMagicOffset, kBatchMagic, kMagicSize); }

}  // namespace qev
