// Reading an index, text or binary: each line KEY = FILE (line),
// KEY = FILE <pointer>, KEY = FILE number or KEY = FILE becomes the current
// entry, whose keyText is the key, then a blank and the rest of the line
// when there is any. A binary index is read the same way from just past its
// offset table; the NUL bytes between its groups are passed over.
//
// A line whose first byte after blanks is ";" or CR is skipped silently. A
// key without "=" (6) or a location that does not parse (14) is reported
// and the line skipped. Keys beginning with ">" or "$" carry no location:
// their whole remainder is the file name, and nothing is converted.
#ifndef QEV_PARSE_INDEX_LIST_READER_H
#define QEV_PARSE_INDEX_LIST_READER_H

#include "formats/entry.h"
#include "parse/line_report.h"
#include "parse/list_reader.h"
#include "system/exit_code.h"

namespace qev {

// Parses the line in the reader's line buffer into `entry`. Gives kLineReady
// or kSkipLine (a comment, an empty line or a reported error).
ParsedLine parseIndexLine(ListReader& reader, Entry& entry);

// Reads the whole index input. Returns 0 at its end, 3 when the seek past a
// binary index's table fails, 4 when a read fails, or the code of the
// converter or the writer.
ExitCode readIndexList(AnalysisPhase phase);

}  // namespace qev

#endif
