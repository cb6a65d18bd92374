/*
 * Turns index lines into entries. For a binary index the offset table is read first, so that the
 * input stands at its lines. Each line is then tried in place; one that gives no entry there goes
 * through the reader's line buffer, the only route on which a refusal is reported.
 */
#include "parse/index_list_reader.h"

#include "formats/binary_index.h"
#include "formats/text_line.h"
#include "parse/line_report.h"
#include "parse/text_lines.h"

namespace qev {

EntryRead parseIndexLine(ListReader& reader, Entry& entry) {
    const EntryRead read = parseIndexText(reader.lineBuffer, reader.indexText, entry);
    if (read.status == EntryStatus::Refused && reader.reportRefusals) reportRefusal(reader, read.refusal);
    return read;
}

ExitCode readIndexTable(ListReader& reader) {
    if (reader.indexTableRead) return kSuccess;
    // Read, not sought past: the lines that follow are read in the same pass.
    long n = readInput(reader.input, reader.indexTable, kIndexTableSize);
    if (n < 0) return kReadError;
    reader.indexTableSize = static_cast<std::size_t>(n);
    reader.indexTableRead = true;
    return kSuccess;
}

EntryRead nextIndexLine(ListReader& reader, Entry& entry) {
    if (reader.binary) {
        ExitCode code = readIndexTable(reader);
        if (code != kSuccess) return {.status = EntryStatus::Failed, .code = code};
    }
    for (;;) {
        auto inPlace = [&](char* line, std::size_t length) { return parseIndexTextInPlace(line, length, reader.indexText, entry); };
        if (takeLineInPlace(reader, inPlace)) return {.status = EntryStatus::Entry};
        // Only a tolerant reading of a binary index takes lines by the data region's own rules; a
        // strict one shares readTextLine with the text indexes.
        EntryRead read = reader.binary && reader.tolerant ? readIndexDataLine(reader) : readTextLine(reader);
        if (read.status != EntryStatus::Entry) return read;
        read = parseIndexLine(reader, entry);
        if (read.status != EntryStatus::Skipped || reader.tolerant) return read;
    }
}

}  // namespace qev
