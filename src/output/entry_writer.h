// The entry writer: puts the current entry into the output as a text TAG
// line, a text index line or a TAG record of a binary TAG list, or into the
// work file as a work record (for a binary index, or with -D), then counts
// it and refreshes the running count behind the progress line.
#ifndef QEV_OUTPUT_ENTRY_WRITER_H
#define QEV_OUTPUT_ENTRY_WRITER_H

#include "run/run_state.h"
#include "system/exit_code.h"

namespace qev {

// Writes state.entry in the form of the output (see output_modes.h), counts
// it and shows the count. Returns 0, 9 when a write fails, or for a binary
// TAG list 8, 11, 13, 16 or 17.
ExitCode writeEntry(RunState& state);

// The writers of one form each. Each returns 0 or 9, and writeTagRecord also
// 8, 11, 13, 16 or 17.
ExitCode writeTextTagLine(RunState& state);
ExitCode writeTextIndexLine(RunState& state);
ExitCode writeTagRecord(RunState& state);

}  // namespace qev

#endif
