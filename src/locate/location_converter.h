// The location converter: turns the entry's line number into a file pointer
// (-P) or its file pointer into a line number (-L), through the LineTable of
// its TAG file. The table of every file measured is kept, so each file is
// read once, whatever the order of the entries that name it.
#ifndef QEV_LOCATE_LOCATION_CONVERTER_H
#define QEV_LOCATE_LOCATION_CONVERTER_H

#include "run/run_state.h"
#include "system/exit_code.h"

namespace qev {

// Converts state.entry's location when the conversion option asks for the
// other kind. Returns 0 (converted, or nothing to do), 13 (the TAG file
// cannot be opened, or the line starts at or past 4 GiB: the entry is
// unchanged and counted in unconvertedCount) or 4 (it cannot be read).
ExitCode convertLocation(RunState& state);

}  // namespace qev

#endif
