#include "locate/line_table.h"

#include <limits>
#include <memory>

#include "scan/byte_scan.h"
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
    // A line ends after its LF, or after kLineLimit bytes without one; the
    // count of a line is written when it starts, and once more for the end
    // of the file. Each block read is swept once for its LFs; the pieces of
    // a line longer than the limit are counted as soon as they are complete,
    // so the counts of a block are all out before the next read.
    constexpr std::size_t kLineLimit = kLineBufferSize - 1;
    auto block = std::make_unique_for_overwrite<char[]>(kStreamBufferSize);
    std::uint64_t blockAt = 0;
    std::uint64_t lineAt = 0;  // where the current line begins
    LineCounts counts;
    startLine(table, counts, 0);
    auto nextLine = [&](std::uint64_t at) {
        while (at - lineAt > kLineLimit) {
            lineAt += kLineLimit;
            endLine(table);
            startLine(table, counts, lineAt);
        }
        lineAt = at;
        endLine(table);
        startLine(table, counts, at);
    };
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
            if (blockAt > lineAt) nextLine(blockAt);
            break;
        }
        const auto size = static_cast<std::size_t>(n);
        const std::uint64_t blockEnd = blockAt + size;
        if (blockEnd <= std::numeric_limits<std::uint32_t>::max() &&
            table.lineCount < std::numeric_limits<std::uint32_t>::max() - size - 1) {
            // The common block: every line in it is kept and counted, so
            // only its start is noted; the count follows from the table.
            std::vector<std::uint32_t>& offsets = table.offsets;
            const std::size_t before = offsets.size();
            auto pieces = [&](std::uint64_t end) {
                while (end - lineAt >= kLineLimit) {
                    lineAt += kLineLimit;
                    offsets.push_back(static_cast<std::uint32_t>(lineAt));
                }
            };
            forEachByte(block.get(), size, '\n', [&](std::size_t lf) {
                const std::uint64_t at = blockAt + lf + 1;
                if (at - lineAt > kLineLimit) pieces(at - 1);
                lineAt = at;
                offsets.push_back(static_cast<std::uint32_t>(at));
            });
            pieces(blockEnd);
            const auto added = static_cast<std::uint32_t>(offsets.size() - before);
            table.lineCount += added;
            counts.pending += added;
        } else {
            forEachByte(block.get(), size, '\n', [&](std::size_t lf) { nextLine(blockAt + lf + 1); });
            if (blockEnd - lineAt >= kLineLimit) nextLine(lineAt + (blockEnd - lineAt) / kLineLimit * kLineLimit);
        }
        blockAt = blockEnd;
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
