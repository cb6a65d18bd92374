#include "parse/line_report.h"

#include "system/console.h"
#include "system/messages.h"

namespace qev {

void reportLineError(RunState& state, ExitCode code) {
    printLineError(state.currentLine, code, state.lineBuffer);
    printProgress(text::kAnalysis);
}

ParsedLine skipReported(RunState& state, ExitCode code) {
    reportLineError(state, code);
    return kSkipLine;
}

}  // namespace qev
