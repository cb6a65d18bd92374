#include "output/index_lines.h"

#include <cstring>

namespace qev {

std::unique_ptr<IndexLines> startIndexLines(bool noting, const IndexBuildLimits& limits) {
    auto lines = std::make_unique<IndexLines>();
    lines->limits = limits;
    lines->noting = noting;
    // Reserved, not used: only the pages of the entries taken are touched.
    lines->entries.reserve(kMostIndexEntries);
    return lines;
}

void noteIndexEntry(IndexLines& lines, const Entry& entry, std::uint64_t recordEnd) {
    if (!lines.noting) return;
    const IndexKeySpan span = findIndexKey(entry.keyText);
    if (span.length == 0) {
        ++lines.notedRecords;
        lines.resumeAt = recordEnd;
        return;
    }
    const std::size_t nameLength = std::strlen(entry.tagFile);
    char* line = lines.entries.size() < kMostIndexEntries
                     ? placeIndexLine(lines, binaryIndexLineRoom(span.length, nameLength))
                     : nullptr;
    if (line == nullptr) {
        // The build reads the work file from this record on.
        lines.noting = false;
        lines.holding = false;
        return;
    }
    ++lines.notedRecords;
    lines.resumeAt = recordEnd;
    const std::uint16_t hash = copyIndexKey(entry.keyText, span, line);
    // As the work record keeps it: a location is a line number or a file pointer.
    const std::uint16_t kind = entry.locationKind == kLineNumber ? kLineNumber : kFilePointer;
    char* end = putBinaryIndexLineTail(line + span.length, entry.tagFile, nameLength, entry.locationText[0] != '\0',
                                       kind, entry.location);
    holdIndexLine(lines, line, end, span.length, hash);
}

}  // namespace qev
