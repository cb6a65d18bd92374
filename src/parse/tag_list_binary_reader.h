// Reading a binary TAG list: the 2000-byte header with its TagFileTable,
// then the announced number of 89-byte TAG records, each an entry.
//
// The header is not trusted: a fileCount outside 0 to 100, or a table that
// runs past the header (a name without its NUL, or without its 6 trailing
// bytes, inside the 2000 bytes) is refused before any entry, and a record
// that names a file the table does not have is refused where it stands.
#ifndef QEV_PARSE_TAG_LIST_BINARY_READER_H
#define QEV_PARSE_TAG_LIST_BINARY_READER_H

#include "formats/entry.h"
#include "parse/list_reader.h"

namespace qev {

// Reads the next record, and the header first. Returns Entry, End once every
// announced record was read, or Failed with 4 (the file ends early) or 15
// (a bad header or record).
EntryRead nextTagRecord(ListReader& reader, Entry& entry);

}  // namespace qev

#endif
