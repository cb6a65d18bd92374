// The opening of a run's files: the input (its form told from its first
// bytes), the output and the work file, all opened before any of them is
// written, so that a run that cannot open one of them changes nothing.
//
// An output that is a regular file with one name, or that does not exist
// yet, is replaced whole: the run writes a new file ".QEV#nnnnnnn" in the
// output's folder (symbolic links followed), which takes the output's owner,
// group and permission bits and is renamed over it at the end of a run that
// ends well (run_end.h). Everything else is written in place, locked while
// the run writes it: a name in /dev or /proc (the caller's own descriptors,
// such as /dev/stdout), a device, a FIFO, a file of several names (which a
// rename would split), an output whose folder takes no new file but which may
// itself be written, and one whose owner, group or mode the new file cannot
// take.
#ifndef QEV_RUN_RUN_FILES_H
#define QEV_RUN_RUN_FILES_H

#include "run/run_state.h"
#include "system/exit_code.h"

namespace qev {

// Reads the first 2000 bytes of the input, which the reader then goes on
// from, tells a binary input from a text one, sets modeFlags (see
// modeFlagsOf) and the reader's binary flag, and prints the summary.
// Returns 0, 4, 10 or 15.
ExitCode detectInputForm(RunState& state);

// Opens the output: an existing one for writing without truncating it, and
// refused with an open-failure report when it is the input file under any
// name. Then either makes the new file that replaces it (the state's
// replacement names it) or, for an output written in place, locks it; then
// creates the work file where the run needs one; and only then empties an
// output written in place (a regular file only). A run that cannot open all
// its files leaves an existing output as it was, and removes what it made.
// Returns 0, 3 or kOpenFailed.
ExitCode openOutputFile(RunState& state);

// Creates the work file, new, in the current directory; whatever already
// has its name is left alone and the result is an open-failure report.
// Without -D, a current directory that may not be written gives it a place
// in the temporary folder ($TMPDIR, or /tmp) instead; the writer's
// workFileName is then that path. Returns 0 or kOpenFailed.
ExitCode createWorkFile(RunState& state);

// Closes and removes the new file of a replaced output, so that the output
// stays as it was before the run; nothing for an output written in place.
void discardNewOutput(RunState& state);

}  // namespace qev

#endif
