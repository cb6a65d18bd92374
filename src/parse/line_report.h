// The report of a text list line that breaks the syntax: the line number,
// the message and the start of the line (cut by then at the end of the name
// or key), then the progress line again so the running count goes on.
#ifndef QEV_PARSE_LINE_REPORT_H
#define QEV_PARSE_LINE_REPORT_H

#include "run/run_state.h"
#include "system/exit_code.h"

namespace qev {

void reportLineError(RunState& state, ExitCode code);

}  // namespace qev

#endif
