#include "locate/line_table.h"

#include <cstring>
#include <limits>
#include <memory>

#include "scan/line_reader.h"
#include "system/console.h"
#include "system/file_stream.h"
#include "system/platform.h"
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

namespace {

// The running count of a measuring: the count of a line is written when the
// line starts. The counts of a block are written in one run once it has been
// swept, before the next read, so the console gets the same bytes.
struct LineCounts {
    std::uint32_t first = 1;  // the first count not written yet
    std::uint32_t pending = 0;
};

void writeCounts(LineCounts& counts) {
    if (counts.pending == 0) return;
    printCounterRun(counts.first, counts.first + (counts.pending - 1));
    counts.first += counts.pending;
    counts.pending = 0;
}

// Counts line `lineCount` and notes where it starts, as far as starts are kept.
void startLine(LineTable& table, LineCounts& counts, std::uint64_t at) {
    if (table.lineCount == std::numeric_limits<std::uint32_t>::max()) {
        // The count stands still from here on: each is written as it comes.
        writeCounts(counts);
        printCounter(table.lineCount, "");
    } else {
        ++counts.pending;
    }
    if (at <= std::numeric_limits<std::uint32_t>::max()) table.offsets.push_back(static_cast<std::uint32_t>(at));
}

void endLine(LineTable& table) {
    if (table.lineCount < std::numeric_limits<std::uint32_t>::max()) ++table.lineCount;
}

}  // namespace

ExitCode buildLineTable(LineTable& table, const std::string& name) {
    printOut(sjis(text::kReadingLines));
    int fd = openTagFile(name);
    if (fd < 0) return kTagFileNotFound;
    table.offsets.clear();
    table.offsets.push_back(0);
    table.lineCount = 1;
    // One sweep over each block read: a line ends after its LF, or after
    // kLineLimit bytes without one; the count of a line is written when it
    // starts, and once more for the end of the file.
    constexpr std::size_t kLineLimit = kLineBufferSize - 1;
    auto block = std::make_unique<char[]>(kStreamBufferSize);
    std::uint64_t blockAt = 0;
    std::size_t inLine = 0;  // bytes of the current line in the blocks before
    LineCounts counts;
    startLine(table, counts, 0);
    ExitCode code = kSuccess;
    for (;;) {
        writeCounts(counts);
        // Read straight into the block: only where each line ends matters.
        const long n = platform::ops().read(fd, block.get(), kStreamBufferSize);
        if (n < 0) {
            code = kReadError;
            break;
        }
        if (n == 0) {
            if (inLine > 0) {
                endLine(table);
                startLine(table, counts, blockAt);
            }
            break;
        }
        const auto size = static_cast<std::size_t>(n);
        std::size_t at = 0;
        while (at < size) {
            const std::size_t room = kLineLimit - inLine;
            const std::size_t span = size - at < room ? size - at : room;
            const void* lf = std::memchr(block.get() + at, '\n', span);
            if (lf == nullptr && span < room) {
                inLine += span;
                break;
            }
            at = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - block.get()) + 1 : at + span;
            inLine = 0;
            endLine(table);
            startLine(table, counts, blockAt + at);
        }
        blockAt += size;
    }
    writeCounts(counts);
    platform::ops().close(fd);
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
