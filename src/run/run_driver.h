// The run driver: one run from the banner to the exit message.
//
// It parses the command line, opens the input, tells a text list from a
// binary one, opens the output (refusing an output that is the input file
// under any name) and the work file, runs the analysis phase and, for a
// binary index, the build phase, and ends every run through one exit routine.
// Before any of that it makes sure that descriptors 0, 1 and 2 are open and
// that a stopping signal removes the work file; a system that refuses either
// ends the run with ExitCode 8.
//
// The work file is made only where entries go into it: for a binary index
// output, and with -D.
#ifndef QEV_RUN_RUN_DRIVER_H
#define QEV_RUN_RUN_DRIVER_H

#include "run/run_state.h"
#include "system/exit_code.h"

namespace qev {

// Runs QEV with the given arguments (the program's path first) and returns
// the exit status: an ExitCode 0 to 17, or 255 after an open failure. A
// stopping signal (SIGINT, SIGTERM, SIGHUP) ends the process by that signal
// instead, once the work file is removed. An allocation that fails during the run ends the process at
// once through the exit routine, with status 2.
int runQev(int argc, const char* const* argv);

// Reads the first 2000 bytes of the input, which the reader then goes on
// from, tells a binary input from a text one, sets modeFlags (see
// modeFlagsOf) and the reader's binary flag, and prints the summary.
// Returns 0, 4, 10 or 15.
ExitCode detectInputForm(RunState& state);

// Opens the output for writing without truncating it and refuses it with an
// open-failure report when it is the input file itself. A regular output is
// then locked for this run (a second run waits for it), the work file is
// created where the run needs one, and only then is the output truncated (a
// regular file only), so that a run that cannot open all its files leaves an
// existing output as it was, and removes again an output it created.
// Returns 0, 3 or kOpenFailed.
ExitCode openOutputFile(RunState& state);

// Creates the work file, new, in the current directory; whatever already
// has its name is left alone and the result is an open-failure report.
// Without -D, a current directory that may not be written gives it a place
// in the temporary folder ($TMPDIR, or /tmp) instead; the writer's
// workFileName is then that path. Returns 0 or kOpenFailed.
ExitCode createWorkFile(RunState& state);

// Hands the writer the run's modeFlags and -D, writes the output's preamble,
// runs the list reader over the state's records, closes the work file
// and ends the output's analysis (a binary TAG list's header; see
// output_modes.h). Returns 0, the reader's code, 9 when a write fails, or 3
// or 5 from the binary TAG list's header.
ExitCode runAnalysisPhase(RunState& state);

// Prints the message of `code`, writes out what the output and the work file
// hold, and returns the exit status.
int exitWithMessage(RunState& state, ExitCode code);

}  // namespace qev

#endif
