// find: the index lines of one key. A binary index is looked up through its
// IndexHashTable: the table and the key's group are read, nothing else. A
// text index is read line by line.
#include <cstring>
#include <memory>
#include <vector>

#include "formats/binary_index.h"
#include "formats/binary_tag_list.h"
#include "formats/index_hash_table.h"
#include "formats/text_line.h"
#include "run/run_state.h"
#include "scan/line_reader.h"
#include "system/platform.h"
#include "tool/commands.h"
#include "tool/entry_text.h"
#include "tool/tool_console.h"

namespace qev::tool {
namespace {

struct Search {
    const FindOptions* options = nullptr;
    std::string key;  // Shift-JIS, as the builder takes it
    bool found = false;
    std::string line;
};

void show(Search& search, const std::string& path, ListItem item, ListForm form) {
    if (indexKeyOf(item.entry.keyText) != search.key) return;
    search.found = true;
    nlohmann::json object;
    if (search.options->json) {
        object = entryJson(item, form);
        object["index"] = path;
    }
    formatTextIndexLine(item.entry, search.line);
    if (search.options->json) {
        object["indexLine"] = jsonText(search.line.substr(0, search.line.size() - 2));
        writeJsonLine(object);
    } else {
        writeOut(shownOut(search.line));
    }
}

// Reads exactly `size` bytes at `offset`; the count read otherwise.
std::size_t readAt(int fd, std::uint64_t offset, unsigned char* target, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const std::uint64_t at = offset + done;
        long n = platform::ops().readAt(fd, target + done, size - done, static_cast<long long>(at));
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// The lines of one group, split as a reader of the index splits them: at
// most 1999 bytes up to a LF, NUL bytes where a line would begin passed over.
void searchGroup(Search& search, const std::string& path, const std::vector<unsigned char>& bytes,
                 std::uint64_t base) {
    std::vector<char> line(kLineBufferSize);
    std::vector<char> text(kIndexTextSize);
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (bytes[at] == 0) {
            ++at;
            continue;
        }
        std::size_t length = 0;
        while (at + length < bytes.size() && length < kLineBufferSize - 1) {
            if (bytes[at + length++] == '\n') break;
        }
        std::memcpy(line.data(), bytes.data() + at, length);
        line[length] = '\0';
        ListItem item;
        item.where = base + at;
        item.index = true;
        at += length;
        ExitCode refusal = kSuccess;
        if (parseIndexText(line.data(), text.data(), item.entry, &refusal) != LineResult::Entry) continue;
        finishEntry(item.entry, true);
        show(search, path, item, ListForm::BinaryIndex);
    }
}

// Returns false, with the reason, when the index cannot be read or its
// table does not lead to a sound group.
bool findInBinaryIndex(Search& search, const std::string& path, int fd, const unsigned char* tableBytes,
                       std::string* reason) {
    auto table = std::make_unique<IndexHashTable>();
    decodeIndexHashTable(tableBytes, *table);
    IndexGroup group;
    if (!findIndexGroup(*table, indexKeyHash(search.key.c_str()), &group)) return true;
    long long size = platform::ops().seek(fd, 0, platform::SeekFrom::End);
    if (group.start < kFirstGroupStart || group.end < group.start || size < 0 ||
        group.end > static_cast<unsigned long long>(size)) {
        *reason = "has an IndexHashTable that leads to no group";
        return false;
    }
    std::vector<unsigned char> bytes(group.end - group.start);
    if (readAt(fd, group.start, bytes.data(), bytes.size()) != bytes.size()) {
        *reason = "ends inside the group its IndexHashTable names";
        return false;
    }
    searchGroup(search, path, bytes, group.start);
    return true;
}

bool findInIndex(Search& search, const std::string& path, std::string* reason) {
    int fd = platform::ops().open(path.c_str(), platform::OpenMode::Read);
    if (fd < 0) {
        *reason = cannotOpen();
        return false;
    }
    std::vector<unsigned char> table(kIndexTableSize);
    std::size_t n = readAt(fd, 0, table.data(), table.size());
    bool ok = true;
    if (n >= kMagicOffset + kMagicSize && hasBatchMagic(table.data())) {
        *reason = "is a batch search list, not an index";
        ok = false;
    } else if (n >= 2 && table[0] == 0 && table[1] == 0) {
        if (n < kIndexTableSize) {
            *reason = "is shorter than the table of a binary index";
            ok = false;
        } else {
            ok = findInBinaryIndex(search, path, fd, table.data(), reason);
        }
    } else {
        ListVisitor visitor;
        visitor.entry = [&](const ListItem& item) { show(search, path, item, ListForm::TextIndex); };
        ok = walkListEntries(path, ListForm::TextIndex, visitor, reason);
    }
    platform::ops().close(fd);
    return ok;
}

}  // namespace

int runFind(const FindOptions& options) {
    Search search;
    search.options = &options;
    // A key that is no UTF-8 text is taken as the Shift-JIS bytes it is.
    std::string typed = options.key;
    std::string converted;
    if (platform::localeIsUtf8() && utf8ToSjis(typed, &converted)) typed = converted;
    search.key = indexKeyOf(typed.c_str());
    if (search.key.empty()) {
        writeErr("qevtool: find: the key is empty\n");
        return kStatusTrouble;
    }
    bool trouble = false;
    for (const std::string& path : options.indexes) {
        std::string reason;
        if (!findInIndex(search, path, &reason)) {
            reportTrouble(path, reason);
            trouble = true;
        }
    }
    if (trouble) return kStatusTrouble;
    return search.found ? kStatusFound : kStatusNotFound;
}

}  // namespace qev::tool
