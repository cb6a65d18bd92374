/*
 * Reads a text TAG list line by line. Each line is first tried in place; if that gives no entry,
 * it is read into the line buffer and parsed there, where refusals can be reported.
 */
#include "parse/tag_list_reader.h"

#include "formats/text_line.h"
#include "parse/line_report.h"
#include "parse/text_lines.h"

namespace qev {

EntryRead parseTagLine(ListReader& reader, Entry& entry) {
    const EntryRead read = parseTagText(reader.lineBuffer, entry);
    if (read.status == EntryStatus::Refused && reader.reportRefusals) reportRefusal(reader, read.refusal);
    return read;
}

EntryRead nextTagLine(ListReader& reader, Entry& entry) {
    for (;;) {
        auto inPlace = [&](char* line, std::size_t length) { return parseTagTextInPlace(line, length, entry); };
        if (takeLineInPlace(reader, inPlace)) return {.status = EntryStatus::Entry};
        EntryRead read = readTextLine(reader);
        if (read.status != EntryStatus::Entry) return read;
        read = parseTagLine(reader, entry);
        // A strict reading loops past skipped lines; a tolerant one returns each.
        if (read.status != EntryStatus::Skipped || reader.tolerant) return read;
    }
}

}  // namespace qev
