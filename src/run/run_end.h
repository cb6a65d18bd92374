// The end of a run: what a run that ended well does with its files, the
// lines that tell what it could not do, and the one exit routine that every
// run ends through.
//
// A replaced output is renamed over the old one only by a run that ends well
// (closed and checked first): a program that opens the output sees the old
// list or the new one, never a part of either. Any other end removes the new
// file, and the output stays as it was before the run.
#ifndef QEV_RUN_RUN_END_H
#define QEV_RUN_RUN_END_H

#include "run/run_state.h"
#include "system/exit_code.h"

namespace qev {

// Ends a run whose reading and writing all went well: closes the output
// (checked), renames a replaced output over the old one, removes the work
// file (unless -D), and ends through exitWithMessage. A strict run (-S) that
// refused a line or left an entry unconverted removes its work file all the
// same, keeps a replaced output as it was and ends with 18. Returns 0, 9 or
// 18.
int finishRun(RunState& state);

// Prints the lines that tell what the run could not do and the message of
// `code`, and returns the exit status. A run that fails removes the new file
// of a replaced output; an output written in place and the work file keep
// what was written.
int exitWithMessage(RunState& state, ExitCode code);

// Closes what is still open once the run has ended and its message is out,
// so that a caller running QEV more than once keeps no descriptors.
void releaseFiles(RunState& state);

}  // namespace qev

#endif
