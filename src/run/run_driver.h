// The run driver: the order of one run, from the banner to the exit message.
//
// It parses the command line, opens the input, tells a text list from a
// binary one, opens the output and the work file (run_files.h), runs the
// analysis phase and, for a binary index, the build phase, and ends every run
// through one exit routine (run_end.h). Before any of that it makes sure that
// descriptors 0, 1 and 2 are open and that a stopping signal removes the
// run's own files; a system that refuses either ends the run with ExitCode 8.
//
// The work file is made only where entries go into it: for a binary index
// output, and with -D.
#ifndef QEV_RUN_RUN_DRIVER_H
#define QEV_RUN_RUN_DRIVER_H

#include "run/run_state.h"
#include "system/exit_code.h"

namespace qev {

// Runs QEV with the given arguments (the program's path first) and returns
// the exit status: an ExitCode 0 to 18, or 255 after an open failure. A
// stopping signal (SIGINT, SIGTERM, SIGHUP) ends the process by that signal
// instead, once the work file and a new output not yet renamed are removed.
// An allocation that fails during the run ends the process at once through
// the exit routine, with status 2.
int runQev(int argc, const char* const* argv);

// Hands the writer the run's modeFlags and -D, writes the output's preamble,
// runs the list reader over the state's records (keeping a text list's first
// refused line for the end of the run), closes the work file and ends the
// output's analysis (a binary TAG list's header; see output_modes.h).
// Returns 0, the reader's code, 9 when a write fails, or 3 or 5 from the
// binary TAG list's header.
ExitCode runAnalysisPhase(RunState& state);

}  // namespace qev

#endif
