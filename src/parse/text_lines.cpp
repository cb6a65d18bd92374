#include "parse/text_lines.h"

#include "parse/line_report.h"

namespace qev {

EntryRead readTextLine(ListReader& reader) {
    ++reader.currentLine;
    LineSource& lines = reader.lines;
    const LineRead read = readSourceLine(reader.input, lines, reader.lineBuffer);
    if (read == LineRead::Failed) return {.status = EntryStatus::Failed, .code = kReadError};
    if (read == LineRead::End) return {.status = EntryStatus::End};
    if (lines.broken) {
        // A broken line of a UTF-8 list is counted and refused: reported
        // here when the reader prints its refusals, else left to the caller.
        reader.lineOffset = lines.lineStart;
        reader.lineEnded = !lines.utf8Line.empty() && lines.utf8Line.back() == '\n';
        if (reader.reportRefusals) reportBrokenLine(reader);
        return {.status = EntryStatus::Refused, .code = kBrokenLine};
    }
    // A UTF-8 list's line stands where its UTF-8 line begins; whether it
    // ended in LF is told by its Shift-JIS bytes.
    reader.lineOffset = lines.utf8 ? lines.lineStart : reader.input.lineStart;
    reader.lineEnded = lastByteRead(lines.utf8 ? lines.held : reader.input) == '\n';
    return {.status = EntryStatus::Entry};
}

}  // namespace qev
