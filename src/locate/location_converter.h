// The location converter: turns the entry's line number into a file pointer
// (-P) or its file pointer into a line number (-L), through the LineTable of
// its TAG file. The table of the last file named is kept, so entries in a
// row that name one file read it once.
#ifndef QEV_LOCATE_LOCATION_CONVERTER_H
#define QEV_LOCATE_LOCATION_CONVERTER_H

#include "run/exit_code.h"
#include "run/run_state.h"

namespace qev {

// Converts state.entry's location when the conversion option asks for the
// other kind. Returns 0 (converted, or nothing to do), 13 (the TAG file
// cannot be opened; the entry is unchanged), 3 or 4 (it cannot be read).
ExitCode convertLocation(RunState& state);

}  // namespace qev

#endif
