#include "locate/line_table.h"

#include <limits>

#include "scan/line_reader.h"
#include "system/console.h"
#include "system/file_stream.h"
#include "system/messages.h"

namespace qev {
namespace {

// What a kept table costs besides its offsets: its place in the list and in
// the map, and its name.
constexpr std::size_t kTableOverhead = 128;

void dropLeastRecent(LineTableStore& store) {
    LineTable& oldest = store.tables.back();
    store.bytesHeld -= lineTableBytes(oldest);
    store.byName.erase(oldest.cachedName);
    store.tables.pop_back();
}

}  // namespace

std::size_t lineTableBytes(const LineTable& table) {
    return table.offsets.capacity() * sizeof(std::uint32_t) + table.cachedName.capacity() + kTableOverhead;
}

LineTable* findLineTable(LineTableStore& store, const std::string& name) {
    // Entries in a row mostly name one file: the newest table is tried first.
    if (!store.tables.empty() && store.tables.front().cachedName == name) return &store.tables.front();
    auto found = store.byName.find(name);
    if (found == store.byName.end()) return nullptr;
    store.tables.splice(store.tables.begin(), store.tables, found->second);
    return &*found->second;
}

ExitCode buildLineTable(LineTable& table, const std::string& name) {
    printOut(sjis(text::kReadingLines));
    int fd = openTagFile(name);
    if (fd < 0) return kTagFileNotFound;
    InputFile file;
    attachInput(file, fd);
    table.offsets.clear();
    table.offsets.push_back(0);
    table.lineCount = 1;
    ExitCode code = kSuccess;
    for (;;) {
        printCounter(table.lineCount, "");
        std::uint64_t at = tellInput(file);
        if (at <= std::numeric_limits<std::uint32_t>::max()) table.offsets.push_back(static_cast<std::uint32_t>(at));
        std::size_t count = 0;
        // Only where each line ends matters, so its bytes are not copied.
        LineRead read = readInputLine(file, nullptr, kLineBufferSize - 1, &count);
        if (read == LineRead::End) break;
        if (read == LineRead::Failed) {
            code = kReadError;
            break;
        }
        if (table.lineCount < std::numeric_limits<std::uint32_t>::max()) ++table.lineCount;
    }
    closeInput(file);
    return code;
}

LineTable& keepLineTable(LineTableStore& store, const std::string& name) {
    // A copy of exactly the size needed; store.unkept keeps its room for the
    // next file measured.
    store.tables.emplace_front();
    LineTable& table = store.tables.front();
    table.offsets.assign(store.unkept.offsets.begin(), store.unkept.offsets.end());
    table.lineCount = store.unkept.lineCount;
    table.cachedName = name;
    store.byName[name] = store.tables.begin();
    store.bytesHeld += lineTableBytes(table);
    while (store.bytesHeld > store.budget && store.tables.size() > 1) dropLeastRecent(store);
    return table;
}

}  // namespace qev
