// The entry writer: puts the current entry into the output as a text TAG
// line, a text index line or a TAG record of a binary TAG list, or into the
// work file as a work record (for a binary index, or with -D), then counts
// it and refreshes the running count behind the progress line.
#ifndef QEV_OUTPUT_ENTRY_WRITER_H
#define QEV_OUTPUT_ENTRY_WRITER_H

#include "run/run_state.h"
#include "system/exit_code.h"

namespace qev {

// Writes state.entry. Returns 0, or 3, 8, 9, 11, 13, 16 or 17 (binary TAG
// list limits and failures), or 9 when a write fails.
ExitCode writeEntry(RunState& state);

}  // namespace qev

#endif
