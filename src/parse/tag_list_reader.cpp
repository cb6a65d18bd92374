#include "parse/tag_list_reader.h"

#include "formats/text_line.h"
#include "parse/line_report.h"
#include "parse/text_lines.h"

namespace qev {

EntryRead parseTagLine(ListReader& reader, Entry& entry) {
    ExitCode refusal = kSuccess;
    switch (parseTagText(reader.lineBuffer, entry, &refusal)) {
    case LineResult::Skipped: return {.status = EntryStatus::Skipped};
    case LineResult::Refused: return refuseLine(reader, refusal);
    case LineResult::Entry: break;
    }
    return {.status = EntryStatus::Entry};
}

EntryRead nextTagLine(ListReader& reader, Entry& entry) {
    for (;;) {
        EntryRead read = readTextLine(reader);
        if (read.status != EntryStatus::Entry) return read;
        read = parseTagLine(reader, entry);
        if (read.status != EntryStatus::Skipped || reader.tolerant) return read;
    }
}

}  // namespace qev
