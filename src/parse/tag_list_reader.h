// Reading a text TAG list: each line becomes an entry.
//
// A text line is: blanks, a file name, then a location, a line number in
// parentheses, a file pointer in angle brackets, or a bare number after a
// blank, then an optional ":" and the comment. A line whose first byte after
// blanks is ";" or CR is skipped silently; a location that does not parse is
// refused (14).
#ifndef QEV_PARSE_TAG_LIST_READER_H
#define QEV_PARSE_TAG_LIST_READER_H

#include "formats/entry.h"
#include "parse/list_reader.h"

namespace qev {

// Parses the line in the reader's line buffer into `entry`, cutting the
// buffer in place. Gives Entry, Refused (BadLocation, reported when the reader says
// so) or Skipped.
EntryRead parseTagLine(ListReader& reader, Entry& entry);

// Reads lines until one gives an entry or a refusal. Returns Entry, Refused,
// End, or Failed with 4.
EntryRead nextTagLine(ListReader& reader, Entry& entry);

}  // namespace qev

#endif
