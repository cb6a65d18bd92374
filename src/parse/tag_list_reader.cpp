#include "parse/tag_list_reader.h"

#include "formats/text_line.h"
#include "parse/line_report.h"
#include "parse/text_lines.h"
#include "scan/line_reader.h"

namespace qev {

EntryRead parseTagLine(ListReader& reader, Entry& entry) {
    const EntryRead read = parseTagText(reader.lineBuffer, entry);
    if (read.status == EntryStatus::Refused && reader.reportRefusals) reportRefusal(reader, read.refusal);
    return read;
}

namespace {

// The next line parsed where it lies in the input's buffer, when it is of the
// common kind and gives an entry; false, with nothing read, for any other.
bool takeTagLineInPlace(ListReader& reader, Entry& entry) {
    if (reader.tolerant || reader.lines.utf8) return false;
    std::size_t length = 0;
    char* line = peekWholeLine(reader.input, &length);
    if (line == nullptr || !parseTagTextInPlace(line, length, entry)) return false;
    takeWholeLine(reader.input, length);
    ++reader.currentLine;
    reader.lineOffset = reader.input.lineStart;
    reader.lineEnded = true;
    return true;
}

}  // namespace

EntryRead nextTagLine(ListReader& reader, Entry& entry) {
    for (;;) {
        if (takeTagLineInPlace(reader, entry)) return {.status = EntryStatus::Entry};
        EntryRead read = readTextLine(reader);
        if (read.status != EntryStatus::Entry) return read;
        read = parseTagLine(reader, entry);
        if (read.status != EntryStatus::Skipped || reader.tolerant) return read;
    }
}

}  // namespace qev
