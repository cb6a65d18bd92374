#include "locate/location_converter.h"

#include <algorithm>
#include <cstring>

#include "locate/line_table.h"
#include "run/console.h"
#include "run/messages.h"

namespace qev {

ExitCode convertLocation(RunState& state) {
    Entry& entry = state.entry;
    if (entry.locationText[0] == '\0') return kSuccess;
    if (std::strcmp(entry.tagFile, "LIST_JUMP") == 0) return kSuccess;
    const ConversionOption conversion = state.mode.conversion;
    bool toPointer = entry.locationKind == kLineNumber && conversion == Pointer;
    bool toLine = entry.locationKind == kFilePointer && conversion == Line;
    if (!toPointer && !toLine) return kSuccess;

    LineTable& table = state.lineTable;
    std::string name;
    if (checkLineTable(state, name) != 0) {
        ExitCode code = buildLineTable(state, name);
        printProgress(text::kAnalysis);
        if (code != kSuccess) {
            table.cachedName.clear();
            if (code == kTagFileNotFound && state.unconvertedCount++ == 0) state.firstUnconvertedName = entry.tagFile;
            return code;
        }
    }

    if (toPointer) {
        entry.locationKind = kFilePointer;
        std::uint32_t n = entry.location;
        if (n > table.lineCount) n = table.lineCount;
        entry.location = table.offsets[n];
    } else {
        // The line that holds the byte: the last k from 1 whose start is at
        // or before the pointer, found by halving. Pointers are unsigned, so
        // one past the end gives lineCount and none gives line 0.
        entry.locationKind = kLineNumber;
        auto first = table.offsets.begin() + 1;
        auto last = table.offsets.begin() + table.lineCount + 1;
        entry.location = static_cast<std::uint32_t>(std::upper_bound(first, last, entry.location) - first);
    }
    return kSuccess;
}

}  // namespace qev
