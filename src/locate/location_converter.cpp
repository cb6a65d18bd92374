/*
 * Works out for each entry whether its location must change, then gets the line table that changes
 * it. convertLocation rules out entries that need no table, then tries the table in hand, the
 * store, and last a new measuring of the file. What cannot be converted goes to leaveUnconverted,
 * which counts it and returns success, so the run goes on. The name and table pointer in
 * state.lineTables carry over between calls.
 */
#include "locate/location_converter.h"

#include <cstdint>
#include <cstring>
#include <optional>

#include "locate/line_table.h"
#include "locate/tag_file.h"
#include "system/console.h"
#include "system/messages.h"

namespace qev {
namespace {

// Counts an entry left unconverted, its location as written, in all and for
// its TAG file; the first one's TAG file name is kept as the list writes
// it, and so is the first spelling of each file.
ExitCode leaveUnconverted(const Entry& entry, LocationState& state) {
    const char* name = entry.tagFile;
    const std::size_t listedLength = std::strcspn(name, "\r");
    if (state.unconvertedCount == 0) state.firstUnconvertedName.assign(name, listedLength);
    if (state.unconvertedCount < UINT32_MAX) ++state.unconvertedCount;
    // The map holds a position in unconvertedFiles: the size before the push is the new file's
    // index. The key is the name convertLocation made for this entry, so that must come first.
    auto [at, added] = state.unconvertedFileAt.try_emplace(state.lineTables.name, state.unconvertedFiles.size());
    if (added) state.unconvertedFiles.push_back({.listedName = std::string(name, listedLength)});
    UnconvertedFile& file = state.unconvertedFiles[at->second];
    if (file.count < UINT32_MAX) ++file.count;
    return kSuccess;
}

// Converts the entry's location through its TAG file's table.
ExitCode convertThrough(const LineTable& table, Entry& entry, bool toPointer, LocationState& state) {
    const std::optional<std::uint32_t> converted = locationThrough(table, toPointer, entry.location);
    if (!converted) return leaveUnconverted(entry, state);
    entry.location = *converted;
    entry.locationKind = toPointer ? kFilePointer : kLineNumber;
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
    // nameMade covers the first call, when listed is still empty and would match an empty name.
    if (!store.nameMade || std::strcmp(store.listed.c_str(), entry.tagFile) != 0) {
        // nameTagFile fills store.name even when it returns false, so it has to run before the
        // empty test.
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
    // The next measuring overwrites unkept, so a table held there is not remembered.
    if (kept) store.current = table;
    return convertThrough(*table, entry, toPointer, state);
}

}  // namespace qev
