// Reading a TAG list: each text line or binary TAG record becomes the
// current entry, which goes through the location converter and the writer.
//
// A text line is: blanks, a file name, then a location, a line number in
// parentheses, a file pointer in angle brackets, or a bare number after a
// blank, then an optional ":" and the comment. A line whose first byte after
// blanks is ";" or CR is skipped silently; a location that does not parse is
// reported and the line skipped.
#ifndef QEV_PARSE_TAG_LIST_READER_H
#define QEV_PARSE_TAG_LIST_READER_H

#include "parse/line_report.h"
#include "parse/list_reader.h"
#include "system/exit_code.h"

namespace qev {

// Reads the whole TAG list input, text or binary by the reader's binary flag.
// Returns 0 at its end, or the first code that ends the run.
ExitCode readTagList(AnalysisPhase phase);

// Parses the line in the reader's line buffer into the phase's entry,
// cutting the buffer in place, and has its location converted. Gives kLineReady,
// kSkipLine (a comment, an empty line or a reported error) or the
// converter's code that ends the run.
ParsedLine parseTagLine(AnalysisPhase phase);

}  // namespace qev

#endif
