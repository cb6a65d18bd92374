/*
 * Prints why a line was refused: a broken line has a message of its own, other reasons go through
 * refusalCode.
 */
#include "parse/line_report.h"

#include "system/console.h"
#include "system/messages.h"

namespace qev {

void reportRefusal(const ListReader& reader, Refusal why) {
    if (why == Refusal::BrokenLine) printLineError(reader.currentLine, text::kBrokenCharacters, reader.lineBuffer);
    else printLineError(reader.currentLine, refusalCode(why), reader.lineBuffer);
    printProgress(text::kAnalysis);
}

}  // namespace qev
