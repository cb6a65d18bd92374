/*
 * Reads, builds and checks the TAG file names that lie inside a header block held by the caller.
 * Walking or starting a table ties it to that block and has to come first; after that, names,
 * times and record offsets are read and written in place. Entries vary in size, so a trailer is
 * found by measuring its name each time, and a new entry goes where the last one ends.
 */
#include "formats/tag_file_table.h"

#include <cstring>
#include <string>

#include "formats/byte_order.h"
#include "formats/entry.h"
#include "scan/sjis.h"

namespace qev {
namespace {

// Numbers start at 1, so the 0 that findTagFileEntry gives for no match must not be passed on to
// the functions that take an entry number.
std::size_t nameLength(const TagFileTable& table, std::uint16_t number) {
    return std::strlen(reinterpret_cast<const char*>(table.header + table.nameAt[number - 1]));
}

// Where the trailer of entry `number` (fileTime, then firstRecordOffset) begins.
unsigned char* trailer(const TagFileTable& table, std::uint16_t number) {
    return table.header + table.nameAt[number - 1] + nameLength(table, number) + 1;
}

}  // namespace

TableWalk walkTagFileTable(unsigned char* header, TagFileTable& table) {
    table.header = header;
    table.count = 0;
    auto fileCount = static_cast<std::int16_t>(readU16le(header + kFileCountOffset));
    // The signed test matters: count bytes FF FF read as -1 and are refused here.
    if (fileCount < 0 || fileCount > static_cast<std::int16_t>(kMaxTagFileSlots)) return TableWalk::BadFileCount;
    std::size_t at = kTagFileTableOffset;
    for (std::int16_t i = 0; i < fileCount; ++i) {
        // An entry may end exactly at offset 2000, which leaves no bytes to search for the next
        // name.
        const void* nul = at < kBatchHeaderSize ? std::memchr(header + at, 0, kBatchHeaderSize - at) : nullptr;
        if (nul == nullptr) return TableWalk::PastHeader;
        std::size_t next =
            static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - header) + 1 + kTableEntryTrailer;
        if (next > kBatchHeaderSize) return TableWalk::PastHeader;
        // Recorded only once the name and its trailer are known to fit, so each counted entry can
        // be read without leaving the header.
        table.nameAt[table.count++] = static_cast<std::uint16_t>(at);
        at = next;
    }
    return TableWalk::Ok;
}

void startTagFileTable(unsigned char* header, TagFileTable& table) {
    table.header = header;
    table.count = 0;
    writeU16le(header + kFileCountOffset, 0);
}

bool sameTagFileName(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = upperAscii(static_cast<unsigned char>(*a));
        unsigned char y = upperAscii(static_cast<unsigned char>(*b));
        // Testing for a difference first also ends the loop when one name is shorter: its NUL
        // differs from the other's byte, and neither string is read past its end.
        if (x != y) return false;
        if (x == 0) return true;
    }
}

std::uint16_t findTagFileEntry(const TagFileTable& table, const char* name) {
    for (std::uint16_t k = 1; k <= table.count; ++k)
        if (sameTagFileName(tagFileEntryName(table, k), name)) return k;
    return 0;
}

ExitCode addTagFileEntry(TagFileTable& table, const char* name, std::uint16_t* fileNumber) {
    // With 98 entries the 99th is still made; with 99 the call is refused before anything is
    // written.
    if (table.count + 1 >= kMaxTagFileSlots) return kTooManyTagFiles;
    return appendTagFileEntry(table, name, fileNumber);
}

ExitCode appendTagFileEntry(TagFileTable& table, const char* name, std::uint16_t* fileNumber) {
    std::size_t start = tagFileTableEnd(table);
    // Together with the name limit this keeps an entry inside the header: one at 1800 with an
    // 80-byte name ends at 1800 + 80 + 1 + 6 = 1887.
    if (start > kLastTableEntryStart || table.count >= kMaxTagFileSlots) return kTooManyTagFiles;
    std::size_t length = std::strlen(name);
    if (length > kMaxTagFileName) return kInvalidTagFileName;
    std::memcpy(table.header + start, name, length + 1);
    // Clears whatever the block held there, so time and first record read as 0 until they are set.
    std::memset(table.header + start + length + 1, 0, kTableEntryTrailer);
    table.nameAt[table.count++] = static_cast<std::uint16_t>(start);
    // The count in the header and table.count must move together, as a later walk sees only the
    // header's.
    writeU16le(table.header + kFileCountOffset, table.count);
    *fileNumber = table.count;
    return kSuccess;
}

void checkTagFileTable(const TagFileTable& table, std::vector<EntryProblem>& problems) {
    for (std::uint16_t k = 1; k <= table.count; ++k) {
        const char* name = tagFileEntryName(table, k);
        const std::size_t length = std::strlen(name);
        // The tests do not exclude each other, so one entry can add several problems.
        if (table.nameAt[k - 1] > kLastTableEntryStart) problems.push_back({k, EntryFault::BeginsTooLate, 0});
        if (length == 0 || length > kMaxTagFileName) problems.push_back({k, EntryFault::NameLength, 0});
        if (std::strcmp(name, kListJump) == 0) problems.push_back({k, EntryFault::NamesListJump, 0});
        // Works on a copy, as the name itself lies in the header.
        std::string upper = name;
        toUpperSjis(upper.data());
        if (upper != name) problems.push_back({k, EntryFault::NotUpperCase, 0});
        for (std::uint16_t j = 1; j < k; ++j) {
            if (sameTagFileName(tagFileEntryName(table, j), name)) {
                problems.push_back({k, EntryFault::RepeatsName, j});
                // Only the earliest match is reported: three equal names give 2 repeating 1 and 3
                // repeating 1.
                break;
            }
        }
    }
}

// The pointer leads into the header block, so it lives no longer than the block does.
const char* tagFileEntryName(const TagFileTable& table, std::uint16_t number) {
    return reinterpret_cast<const char*>(table.header + table.nameAt[number - 1]);
}

std::uint16_t tagFileEntryTime(const TagFileTable& table, std::uint16_t number) {
    return readU16le(trailer(table, number));
}

std::uint32_t tagFileEntryFirstRecord(const TagFileTable& table, std::uint16_t number) {
    return readU32le(trailer(table, number) + kFileTimeSize);
}

void setTagFileEntryTime(TagFileTable& table, std::uint16_t number, std::uint16_t fileTime) {
    writeU16le(trailer(table, number), fileTime);
}

void setTagFileEntryFirstRecord(TagFileTable& table, std::uint16_t number, std::uint32_t offset) {
    writeU32le(trailer(table, number) + kFileTimeSize, offset);
}

std::size_t tagFileTableEnd(const TagFileTable& table) {
    if (table.count == 0) return kTagFileTableOffset;
    // A 5-byte name at 16 gives 16 + 5 + 1 + 6 = 28, the same offset the walk steps to.
    return table.nameAt[table.count - 1] + nameLength(table, table.count) + 1 + kTableEntryTrailer;
}

}  // namespace qev
