// The LineTable of one TAG file: where each of its lines begins.
//
// A line is what one read of at most 1999 bytes up to a LF returns, so a
// longer line counts as several. The table has no size limit: every line of
// a TAG file of any length gets its entry.
#ifndef QEV_LOCATE_LINE_TABLE_H
#define QEV_LOCATE_LINE_TABLE_H

#include <string>

#include "run/exit_code.h"
#include "run/run_state.h"

namespace qev {

// Expands the entry's TAG file name into `name` and tells whether the table
// already holds that file: 0 when it does, -1 when it must be built (the
// name, upper-cased when at most 60 bytes long, is then remembered).
int checkLineTable(RunState& state, std::string& name);

// Reads the file `name` (a DOS name) and fills the table. Returns 0, 3 (a
// position cannot be had), 4 (a read fails) or 13 (it cannot be opened).
ExitCode buildLineTable(RunState& state, const std::string& name);

}  // namespace qev

#endif
