// The 89-byte TAG record of a binary TAG list and the two counts of its
// header.
//
// A record is fileNumber (0 for LIST_JUMP, k for the k-th TagFileTable
// entry), 83 bytes of text (NUL-padded; a text of 83 bytes or more fills the
// field and has no NUL, and the cut may fall inside a double-byte character)
// and the location, always a file pointer. Record k (from 1) begins at
// 2000 + 89 * (k - 1); both header counts are read as signed 16-bit numbers.
#ifndef QEV_FORMATS_TAG_RECORD_H
#define QEV_FORMATS_TAG_RECORD_H

#include <cstddef>
#include <cstdint>

#include "formats/binary_tag_list.h"

namespace qev {

struct TagRecord {
    std::int16_t fileNumber = 0;  // as a reader takes it: negative numbers are possible
    char text[kRecordTextSize + 1] = {};  // the field's text up to its first NUL, NUL-terminated
    std::size_t textLength = 0;
    std::uint32_t location = 0;
};

void decodeTagRecord(const unsigned char* bytes, TagRecord& record);

// Fills the 89 bytes of a record: the first 83 bytes of `text`, NUL-padded.
void encodeTagRecord(unsigned char* bytes, std::uint16_t fileNumber, const char* text, std::uint32_t location);

// The offset of record `number` (1 or more).
inline std::uint64_t tagRecordOffset(std::uint32_t number) {
    return kBatchHeaderSize + static_cast<std::uint64_t>(kTagRecordSize) * (number - 1);
}

std::int16_t batchFileCount(const unsigned char* header);
std::int16_t batchRecordCount(const unsigned char* header);
void setBatchRecordCount(unsigned char* header, std::uint16_t count);
// Copies the magic and its NUL to offset 4.
void putBatchMagic(unsigned char* header);

}  // namespace qev

#endif
