// Reading a binary TAG list: the 2000-byte header with its TagFileTable,
// then the announced number of 89-byte TAG records.
//
// The header is not trusted: a fileCount outside 0 to 100, or a table that
// runs past the header (a name without its NUL, or without its 6 trailing
// bytes, inside the 2000 bytes) is refused before any entry, and a record
// that names a file the table does not have is refused where it stands.
#ifndef QEV_PARSE_TAG_LIST_BINARY_READER_H
#define QEV_PARSE_TAG_LIST_BINARY_READER_H

#include "parse/list_reader.h"
#include "system/exit_code.h"

namespace qev {

// Reads and checks the header into reader.inputHeader and finds where each
// table name begins. Returns 0, 4 (shorter than a header) or 15.
ExitCode readTagListHeader(ListReader& reader);

// Reads the whole binary TAG list input. Returns 0 when every announced
// record was read, 4 when the file ends early, 15 for a bad header or
// record, or the code of the converter or the writer.
ExitCode readBinaryTagList(AnalysisPhase phase);

}  // namespace qev

#endif
