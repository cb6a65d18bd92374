#include "locate/location_converter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "locate/line_table.h"
#include "locate/tag_file.h"
#include "system/console.h"
#include "system/messages.h"

namespace qev {
namespace {

// Counts an entry left unconverted; the first one's TAG file name is kept
// as the list writes it.
ExitCode leaveUnconverted(const Entry& entry, LocationState& state) {
    if (state.unconvertedCount == 0) {
        const char* name = entry.tagFile;
        state.firstUnconvertedName.assign(name, std::strcspn(name, "\r"));
    }
    if (state.unconvertedCount < UINT32_MAX) ++state.unconvertedCount;
    return kTagFileNotFound;
}

// How many of the `count` ascending starts are at or before `pointer`
// (count is at least 1). The halving takes the upper or the lower half by
// a mask, not a branch: which half is as good as random, and a missed
// guess costs more than the few steps of a table of any size.
std::uint32_t linesStartingBy(const std::uint32_t* starts, std::size_t count, std::uint32_t pointer) {
    const std::uint32_t* at = starts;
    while (count > 1) {
        const std::size_t half = count / 2;
        at += half & (std::size_t{0} - static_cast<std::size_t>(at[half] <= pointer));
        count -= half;
    }
    return static_cast<std::uint32_t>(at - starts) + (*at <= pointer ? 1 : 0);
}

// Converts the entry's location through its TAG file's table.
ExitCode convertThrough(const LineTable& table, Entry& entry, bool toPointer, LocationState& state) {
    if (toPointer) {
        std::uint32_t n = std::min(entry.location, table.lineCount);
        // A line that starts at or past 4 GiB has no file pointer.
        if (n >= table.offsets.size()) return leaveUnconverted(entry, state);
        entry.locationKind = kFilePointer;
        entry.location = table.offsets[n];
    } else {
        // The line that holds the byte: the last k from 1 whose start is at
        // or before the pointer, found by halving. Pointers are unsigned, so
        // one past the end gives lineCount and none gives line 0. Lines
        // beyond the stored starts begin past every pointer.
        entry.locationKind = kLineNumber;
        entry.location = linesStartingBy(table.offsets.data() + 1, table.offsets.size() - 1, entry.location);
    }
    return kSuccess;
}

}  // namespace

ExitCode convertLocation(Entry& entry, ConversionOption conversion, LocationState& state) {
    if (entry.locationText[0] == '\0') return kSuccess;
    if (namesListJump(entry.tagFile)) return kSuccess;
    bool toPointer = entry.locationKind == kLineNumber && conversion == Pointer;
    bool toLine = entry.locationKind == kFilePointer && conversion == Line;
    if (!toPointer && !toLine) return kSuccess;

    LineTableStore& store = state.lineTables;
    if (!store.nameMade || std::strcmp(store.listed.c_str(), entry.tagFile) != 0) {
        store.nameKept = nameTagFile(entry.tagFile, store.name) || (state.keepLongNames && !store.name.empty());
        store.listed = entry.tagFile;
        store.nameMade = true;
        store.current = nullptr;
    }
    const bool kept = store.nameKept;
    LineTable* table = store.current;
    if (table == nullptr && kept) table = findLineTable(store, store.name);
    if (table == nullptr) {
        ExitCode code = buildLineTable(store.unkept, store.name);
        printProgress(text::kAnalysis);
        if (code == kTagFileNotFound) return leaveUnconverted(entry, state);
        if (code != kSuccess) return code;
        table = kept ? &keepLineTable(store, store.name) : &store.unkept;
    }
    if (kept) store.current = table;
    return convertThrough(*table, entry, toPointer, state);
}

bool convertLocationAgain(Entry& entry, ConversionOption conversion, LocationState& state, ExitCode* code) {
    const LineTable* table = state.lineTables.current;
    if (table == nullptr) return false;
    *code = convertThrough(*table, entry, conversion == Pointer, state);
    return true;
}

}  // namespace qev
