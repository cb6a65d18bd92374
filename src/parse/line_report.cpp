/*
 * Prints the report of a bad text line, with the progress text after it, and builds the result for
 * a refused one.
 */
#include "parse/line_report.h"

#include "system/console.h"
#include "system/messages.h"

namespace qev {

void reportLineError(const ListReader& reader, ExitCode code) {
    printLineError(reader.currentLine, code, reader.lineBuffer);
    printProgress(text::kAnalysis);
}

void reportBrokenLine(const ListReader& reader) {
    printLineError(reader.currentLine, text::kBrokenCharacters, reader.lineBuffer);
    printProgress(text::kAnalysis);
}

EntryRead refuseLine(const ListReader& reader, ExitCode code) {
    // Printing does not alter the result: a caller that wants no report still gets the code.
    if (reader.reportRefusals) reportLineError(reader, code);
    return {.status = EntryStatus::Refused, .code = code};
}

}  // namespace qev
