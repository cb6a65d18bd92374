#include "locate/line_table.h"

#include <limits>
#include <utility>

#include "run/console.h"
#include "run/file_stream.h"
#include "run/messages.h"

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

LineTable* findLineTable(LineTableStore& store, const std::string& key) {
    if (key.empty()) return nullptr;
    auto found = store.byName.find(key);
    if (found == store.byName.end()) return nullptr;
    store.tables.splice(store.tables.begin(), store.tables, found->second);
    return &*found->second;
}

ExitCode buildLineTable(LineTable& table, const TagFileName& name) {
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
        int result = readInputLine(file, nullptr, kLineBufferSize - 1, &count);
        if (result == -1) break;
        if (result == -2) {
            code = kReadError;
            break;
        }
        if (table.lineCount < std::numeric_limits<std::uint32_t>::max()) ++table.lineCount;
    }
    closeInput(file);
    return code;
}

LineTable& keepLineTable(LineTableStore& store, const std::string& key) {
    if (key.empty()) return store.unkept;
    store.tables.emplace_front(std::move(store.unkept));
    store.unkept = LineTable{};
    LineTable& table = store.tables.front();
    table.offsets.shrink_to_fit();
    table.cachedName = key;
    store.byName[key] = store.tables.begin();
    store.bytesHeld += lineTableBytes(table);
    while (store.bytesHeld > store.budget && store.tables.size() > 1) dropLeastRecent(store);
    return table;
}

}  // namespace qev
