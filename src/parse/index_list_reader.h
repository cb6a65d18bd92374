// Reading an index, text or binary: each line KEY = FILE (line),
// KEY = FILE <pointer>, KEY = FILE number or KEY = FILE becomes an entry,
// whose keyText is the key, then a blank and the rest of the line when there
// is any. A binary index is read the same way once its offset table has been
// read past; the NUL bytes between its groups are passed over.
//
// A line whose first byte after blanks is ";" or CR is skipped silently. A
// key without "=" (6) or a location that does not parse (14) is refused.
// Keys beginning with ">" or "$" carry no location: their whole remainder
// is the file name.
#ifndef QEV_PARSE_INDEX_LIST_READER_H
#define QEV_PARSE_INDEX_LIST_READER_H

#include "formats/entry.h"
#include "parse/list_reader.h"

namespace qev {

// Parses the line in the reader's line buffer into `entry`. Gives Entry,
// Refused (NoEquals or BadLocation, reported when the reader says so) or Skipped.
EntryRead parseIndexLine(ListReader& reader, Entry& entry);

// Reads lines until one gives an entry or a refusal, reading a binary
// index's offset table first. Returns Entry, Refused, End, or Failed with 4.
EntryRead nextIndexLine(ListReader& reader, Entry& entry);

}  // namespace qev

#endif
