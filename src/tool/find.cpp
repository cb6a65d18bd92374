// find: the index lines of one or more keys, of every key that begins with
// one (--prefix), or every key of an index once (--list).
//
// A binary index is looked up through its IndexHashTable: for each key the
// table and the key's group are read, nothing else. The table must describe
// the file first: a table of zeros (a build that never finished), a slot
// past the end or slots that fall mean that nothing can be said, which is
// trouble, not "not found". A text index, --prefix and --list read every
// line. A list that cannot seek is read once, into memory.
#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "formats/binary_index.h"
#include "formats/index_hash_table.h"
#include "formats/input_form.h"
#include "formats/text_line.h"
#include "scan/line_reader.h"
#include "system/platform.h"
#include "tool/commands.h"
#include "tool/entry_text.h"
#include "tool/tool_console.h"

namespace qev::tool {
namespace {

struct Search {
    const FindOptions* options = nullptr;
    std::vector<std::string> keys;  // Shift-JIS, as the builder takes them
    bool manyIndexes = false;
    bool found = false;
    std::string line;
};

// One index being searched: the list, and for a binary index its bytes
// (read at their offset from a file, or held whole for a stream).
struct Index {
    ListFile list;
    std::string held;  // the whole of a stream
    std::uint64_t size = 0;
    std::set<std::string> listed;  // the keys --list has shown
};

// The key asked for that `key` answers, or nullptr.
const std::string* matches(const Search& search, const std::string& key) {
    auto hit = std::ranges::find_if(search.keys, [&](const std::string& wanted) {
        return search.options->prefix ? key.compare(0, wanted.size(), wanted) == 0 : key == wanted;
    });
    return hit != search.keys.end() ? &*hit : nullptr;
}

void writeLine(const Search& search, const Index& index, const std::string& text, const char* end) {
    std::string out = search.manyIndexes ? index.list.path + "\t" : std::string();
    writeOut(out + shownOut(text, Escape::Exact) + end);
}

void show(Search& search, Index& index, ListItem item) {
    const std::string key = indexKeyOf(item.entry.keyText);
    const std::string* query = nullptr;
    if (search.options->list) {
        if (key.empty() || !index.listed.insert(key).second) return;
    } else if ((query = matches(search, key)) == nullptr) {
        return;
    }
    search.found = true;
    nlohmann::json object;
    if (search.options->json) {
        object = entryJson(item, index.list, "match");
        object["query"] = query != nullptr ? jsonText(*query) : nlohmann::json(nullptr);
    }
    formatTextIndexLine(item.entry, search.line);
    const std::string line = search.line.substr(0, search.line.size() - 2);
    if (search.options->json) {
        object["indexLine"] = jsonText(line);
        writeJsonLine(object);
    } else if (search.options->list) {
        writeLine(search, index, key, "\n");
    } else {
        writeLine(search, index, line, "\r\n");
    }
}

// Reads up to `size` bytes at `offset` of a file; the count read.
std::size_t readCount(int fd, unsigned char* target, std::size_t size, std::uint64_t offset = 0) {
    std::size_t done = 0;
    while (done < size) {
        const std::uint64_t at = offset + done;
        long n = platform::ops().readAt(fd, target + done, size - done, static_cast<long long>(at));
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// Reads exactly `size` bytes at `offset`; false otherwise.
bool readIndexAt(const Index& index, std::uint64_t offset, unsigned char* target, std::size_t size) {
    if (index.list.stream) {
        if (offset > index.held.size() || size > index.held.size() - offset) return false;
        std::memcpy(target, index.held.data() + offset, size);
        return true;
    }
    return readCount(index.list.input().fd, target, size, offset) == size;
}

// The lines of one group, split as a reader of the index splits them: at
// most 1999 bytes up to a LF, NUL bytes where a line would begin passed over.
void searchGroup(Search& search, Index& index, const std::vector<unsigned char>& bytes, std::uint64_t base) {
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
        show(search, index, item);
    }
}

// The first fault of a table that does not describe the file, or "".
std::string tableFault(const IndexHashTable& table, std::uint64_t size) {
    std::vector<SlotProblem> problems;
    std::vector<std::uint16_t> groups;
    checkIndexHashTable(table, size, problems, groups);
    if (problems.empty()) return "";
    const SlotProblem& first = problems.front();
    const std::string holds = "slot " + std::to_string(first.slot) + " holds " + std::to_string(table.slots[first.slot]);
    std::string why;
    switch (first.fault) {
    case SlotFault::SlotZeroNotZero: why = holds + ", not 0"; break;
    case SlotFault::LengthNotFileSize: why = holds + ", not the file's length " + std::to_string(size); break;
    case SlotFault::NotRising: why = holds + ", below an earlier slot"; break;
    case SlotFault::OutsideData: why = holds + ", outside the data region"; break;
    }
    return "has an offset table that does not describe the file (" + why +
           "): it cannot be searched; qevtool check tells more";
}

// The whole of a stream, held for a search of its groups.
bool holdStream(Index& index, std::string* reason) {
    std::vector<char> chunk(kStreamBufferSize);
    long n;
    while ((n = readInput(index.list.input(), chunk.data(), chunk.size())) > 0)
        index.held.append(chunk.data(), static_cast<std::size_t>(n));
    if (n < 0) {
        *reason = "cannot be read";
        return false;
    }
    index.size = index.held.size();
    return true;
}

// `tableBytes` are the first `count` bytes of the index.
bool findInBinaryIndex(Search& search, Index& index, const unsigned char* tableBytes, std::size_t count,
                       std::string* reason) {
    if (count < kIndexTableSize) {
        *reason = "is shorter than the table of a binary index";
        return false;
    }
    auto table = std::make_unique<IndexHashTable>();
    decodeIndexHashTable(tableBytes, *table);
    if (!index.list.stream) {
        long long end = platform::ops().seek(index.list.input().fd, 0, platform::SeekFrom::End);
        if (end < 0) {
            *reason = "cannot be read";
            return false;
        }
        index.size = static_cast<std::uint64_t>(end);
    }
    if (std::string fault = tableFault(*table, index.size); !fault.empty()) {
        *reason = fault;
        return false;
    }
    if (search.options->prefix || search.options->list) {
        // Every group: the lines in file order.
        std::vector<unsigned char> bytes(index.size - kIndexTableSize);
        if (!readIndexAt(index, kIndexTableSize, bytes.data(), bytes.size())) {
            *reason = "cannot be read";
            return false;
        }
        searchGroup(search, index, bytes, kIndexTableSize);
        return true;
    }
    std::set<std::uint16_t> searched;
    for (const std::string& key : search.keys) {
        const std::uint16_t hash = indexKeyHash(key.c_str());
        IndexGroup group;
        if (!searched.insert(hash).second || !findIndexGroup(*table, hash, &group)) continue;
        std::vector<unsigned char> bytes(group.end - group.start);
        if (!readIndexAt(index, group.start, bytes.data(), bytes.size())) {
            *reason = "ends inside the group its IndexHashTable names";
            return false;
        }
        searchGroup(search, index, bytes, group.start);
    }
    return true;
}

bool searchIndex(Search& search, Index& index, std::string* reason) {
    ListFile& list = index.list;
    if (!list.stream) {
        // A file: its table is read where it stands, and then only the
        // groups of the keys, so that a large index costs two reads a key.
        std::vector<unsigned char> head(kIndexTableSize);
        const std::size_t count = readCount(list.input().fd, head.data(), head.size());
        if (count > 0 && !showsBatchMagic(head.data(), count) && showsBinaryIndex(head.data(), count)) {
            list.form = ListForm::BinaryIndex;
            return findInBinaryIndex(search, index, head.data(), count, reason);
        }
    }
    if (!startList(list, TextKind::Detect, reason)) return false;
    switch (list.form) {
    case ListForm::BinaryTagList:
    case ListForm::TextTagList:
        *reason = std::string("is a ") + listFormName(list.form) + ", not an index";
        return false;
    case ListForm::BinaryIndex: {
        if (!holdStream(index, reason)) return false;
        const auto* bytes = reinterpret_cast<const unsigned char*>(index.held.data());
        return findInBinaryIndex(search, index, bytes, index.held.size(), reason);
    }
    case ListForm::TextIndex: {
        ListVisitor visitor;
        visitor.entry = [&](const ListItem& item) { show(search, index, item); };
        return walkListEntries(list, visitor, reason);
    }
    }
    return false;
}

bool findInIndex(Search& search, const std::string& path, std::string* reason) {
    Index index;
    if (!openList(index.list, path, reason)) return false;
    const bool ok = searchIndex(search, index, reason);
    closeList(index.list);
    return ok;
}

// A key as the user typed it, in the locale's character set, as the
// builder takes it; a key that is no UTF-8 is taken as the bytes it is.
std::string builderKey(const std::string& typed) {
    std::string converted;
    if (platform::localeIsUtf8() && utf8ToSjis(typed, &converted)) return indexKeyOf(converted.c_str());
    return indexKeyOf(typed.c_str());
}

// The keys of a file, one a line; empty lines are passed over.
bool readKeyFile(const std::string& path, std::vector<std::string>* keys, std::string* reason) {
    InputFile file;
    if (path == "-") {
        attachInput(file, 0);
    } else if (!openInput(file, path.c_str())) {
        *reason = cannotOpen();
        return false;
    }
    std::vector<char> line;
    LineRead read;
    do {
        line.clear();
        read = readInputThrough(file, '\n', line);
        std::string text(line.begin(), line.end());
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        std::string key = builderKey(text);
        if (!key.empty()) keys->push_back(key);
    } while (read == LineRead::Line);
    if (path != "-") closeInput(file);
    if (read == LineRead::Failed) {
        *reason = "cannot be read";
        return false;
    }
    return true;
}

}  // namespace

int runFind(const FindOptions& options) {
    Search search;
    search.options = &options;
    search.manyIndexes = options.indexes.size() > 1;
    for (const std::string& typed : options.keys) {
        std::string key = builderKey(typed);
        // A prefix may be empty only through --list; an exact key never.
        if (key.empty()) {
            writeErr("qevtool: find: the key \"" + typed + "\" has no word to look up\n");
            return kStatusTrouble;
        }
        search.keys.push_back(key);
    }
    if (!options.keysFile.empty()) {
        if (options.keysFile == "-" && std::count(options.indexes.begin(), options.indexes.end(), "-") > 0) {
            writeErr("qevtool: find: standard input cannot give both the keys and an index\n");
            return kStatusTrouble;
        }
        std::string reason;
        if (!readKeyFile(options.keysFile, &search.keys, &reason)) {
            reportTrouble(options.keysFile, reason);
            return kStatusTrouble;
        }
    }
    if (search.keys.empty() && !options.list) {
        writeErr("qevtool: find: no key to look up\n");
        return kStatusTrouble;
    }
    if (std::count(options.indexes.begin(), options.indexes.end(), "-") > 1) {
        writeErr("qevtool: find: standard input can be read only once\n");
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
