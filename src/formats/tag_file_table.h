// The TagFileTable of a binary TAG list header: one entry per TAG file, back
// to back from offset 16, each a NUL-terminated name, its fileTime (2 bytes)
// and its firstRecordOffset (4 bytes). There is no table of entry offsets, so
// the names are found only by walking the entries; a TagFileTable keeps where
// each one begins.
//
// Walking trusts nothing: a fileCount outside 0 to 100, or an entry whose
// name or trailing bytes would run past the 2000-byte header, is refused.
// Adding keeps the writer's limits: no entry begins beyond offset 1800, no
// name is longer than 80 bytes, and the 100th TAG file is refused.
#ifndef QEV_FORMATS_TAG_FILE_TABLE_H
#define QEV_FORMATS_TAG_FILE_TABLE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/binary_tag_list.h"
#include "system/exit_code.h"

namespace qev {

struct TagFileTable {
    unsigned char* header = nullptr;  // the 2000-byte header block that holds the table
    std::uint16_t count = 0;          // entries found or added
    std::uint16_t nameAt[kMaxTagFileSlots] = {};  // where the name of entry k + 1 begins
};

enum class TableWalk { Ok, BadFileCount, PastHeader };

// Walks the table of `header` (fileCount read as signed) and fills `table`.
// On PastHeader, table.count holds the entries that fit.
TableWalk walkTagFileTable(unsigned char* header, TagFileTable& table);

// Starts an empty table in `header`: fileCount 0.
void startTagFileTable(unsigned char* header, TagFileTable& table);

// Two names match when they are equal once A to Z are taken as a to z, byte
// by byte, the trail byte of a double-byte character included.
bool sameTagFileName(const char* a, const char* b);

// The number (1 or more) of the entry whose name matches `name`, or 0.
std::uint16_t findTagFileEntry(const TagFileTable& table, const char* name);

// Appends an entry for `name` with fileTime and firstRecordOffset 0, adds 1
// to fileCount and gives the new entry's number. Returns 0, 11 (the entry
// would begin beyond offset 1800, or the table is full) or 16 (the name is
// longer than 80 bytes); nothing is written then.
ExitCode addTagFileEntry(TagFileTable& table, const char* name, std::uint16_t* fileNumber);

// As addTagFileEntry, but a 100th entry is made too (only a table of 100 is
// full): qev's writer makes it, takes its file's time, and only then ends
// the run for the 100th TAG file. Returns 0, 11 or 16.
ExitCode appendTagFileEntry(TagFileTable& table, const char* name, std::uint16_t* fileNumber);

enum class EntryFault {
    BeginsTooLate,  // the entry begins beyond offset 1800
    NameLength,     // the name is not 1 to 80 bytes long
    NamesListJump,  // LIST_JUMP never has an entry
    NotUpperCase,   // an ASCII letter a to z (not a trail byte) in the name
    RepeatsName,    // the name matches an earlier entry's (`other`)
};

struct EntryProblem {
    std::uint16_t number = 0;
    EntryFault fault = EntryFault::BeginsTooLate;
    std::uint16_t other = 0;
};

// Checks the entries of a walked table against the rules a writer keeps.
void checkTagFileTable(const TagFileTable& table, std::vector<EntryProblem>& problems);

// The fields of entry `number` (1 to table.count).
const char* tagFileEntryName(const TagFileTable& table, std::uint16_t number);
std::uint16_t tagFileEntryTime(const TagFileTable& table, std::uint16_t number);
std::uint32_t tagFileEntryFirstRecord(const TagFileTable& table, std::uint16_t number);
void setTagFileEntryTime(TagFileTable& table, std::uint16_t number, std::uint16_t fileTime);
void setTagFileEntryFirstRecord(TagFileTable& table, std::uint16_t number, std::uint32_t offset);

// The offset just past the last entry (16 for an empty table).
std::size_t tagFileTableEnd(const TagFileTable& table);

}  // namespace qev

#endif
