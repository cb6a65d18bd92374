#include "parse/text_lines.h"

namespace qev {

EntryRead readTextLine(ListReader& reader) {
    ++reader.currentLine;
    LineRead read = readLine(reader.input, reader.lineBuffer);
    if (read == LineRead::Failed) return {.status = EntryStatus::Failed, .code = kReadError};
    if (read == LineRead::End) return {.status = EntryStatus::End};
    reader.lineOffset = reader.input.lineStart;
    reader.lineEnded = lastByteRead(reader.input) == '\n';
    return {.status = EntryStatus::Entry};
}

}  // namespace qev
