// The binary TAG list (the batch search list): a 2000-byte header, then one
// 89-byte TAG record per entry.
//
// Header: fileCount (16-bit) at 0, recordCount (16-bit) at 2, both read as
// signed; the magic "VROOK_LIST" and its NUL at 4; the TagFileTable from 16:
// entries back to back, each a NUL-terminated name, fileTime (2 bytes, the
// DOS packed time of the TAG file's last write) and firstRecordOffset (4
// bytes). Record: fileNumber (16-bit; 0 for LIST_JUMP, k for the k-th table
// entry) at 0, text (83 bytes, NUL-padded, no NUL when full) at 2, location
// (32-bit file pointer) at 85.
#ifndef QEV_FORMATS_BINARY_TAG_LIST_H
#define QEV_FORMATS_BINARY_TAG_LIST_H

#include <cstddef>
#include <cstdint>

namespace qev {

inline constexpr std::size_t kBatchHeaderSize = 2000;
inline constexpr std::size_t kFileCountOffset = 0;
inline constexpr std::size_t kRecordCountOffset = 2;
inline constexpr std::size_t kMagicOffset = 4;
inline constexpr const char kBatchMagic[] = "VROOK_LIST";
inline constexpr std::size_t kMagicSize = sizeof kBatchMagic;  // with its NUL
inline constexpr std::size_t kTagFileTableOffset = 16;
// A table entry is its name, its NUL and these 6 bytes.
inline constexpr std::size_t kTableEntryTrailer = 6;
inline constexpr std::size_t kFileTimeSize = 2;
// No new table entry may begin beyond this offset.
inline constexpr std::size_t kLastTableEntryStart = 1800;
inline constexpr std::size_t kMaxTagFileName = 80;
// A fileCount above this is refused by a reader; the writer refuses the 100th
// distinct TAG file, so a list it writes names at most 99.
inline constexpr std::uint16_t kMaxTagFileSlots = 100;
// recordCount is read as signed, so a list holds at most 32767 records.
inline constexpr std::uint16_t kMaxRecords = 32767;

inline constexpr std::size_t kTagRecordSize = 89;
inline constexpr std::size_t kRecordFileNumberOffset = 0;
inline constexpr std::size_t kRecordTextOffset = 2;
inline constexpr std::size_t kRecordTextSize = 83;
inline constexpr std::size_t kRecordLocationOffset = 85;

// True when the NUL-terminated string at offset 4 of `header` is the magic.
bool hasBatchMagic(const unsigned char* header);

}  // namespace qev

#endif
