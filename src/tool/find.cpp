// find: the index lines of one or more keys, of every key that begins with
// one (--prefix), or every key of an index once (--list), read through the
// converter's own index reader.
//
// In a binary index that is a file, each key is looked up through the
// IndexHashTable: the table and the key's group are read, nothing else. The
// table must describe the file first: a table of zeros (a build that never
// finished), a slot past the end or slots that fall mean that nothing can
// be said, which is trouble, not "not found". A text index, --prefix,
// --list and a binary index that cannot seek are read through once; the
// lines found in a binary index read through are written only when its
// table, known whole at its end, describes it.
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <unordered_set>
#include <vector>

#include "formats/binary_index.h"
#include "formats/index_hash_table.h"
#include "formats/input_form.h"
#include "formats/text_line.h"
#include "system/platform.h"
#include "tool/commands.h"
#include "tool/entry_text.h"
#include "tool/tool_console.h"

namespace qev::tool {
namespace {

struct Search {
    const FindOptions* options = nullptr;
    std::vector<std::string> keys;  // Shift-JIS, as the builder takes them, in the order given
    std::unordered_set<std::string> wanted;  // the same, for lookup
    bool manyIndexes = false;
    bool found = false;
    std::string line;
};

// One index being searched.
struct Index {
    ListFile list;
    std::unordered_set<std::string> listed;  // the keys --list has shown
    // The lines found while the table cannot yet be trusted, written once it is.
    bool deferring = false;
    std::vector<std::string> deferred;
};

// The key asked for that `key` answers, or nullptr: the key itself, or
// with --prefix the shortest key given that begins it. A key of an index
// is at most a line long, so each of its beginnings is looked up.
const std::string* matches(const Search& search, const std::string& key) {
    if (!search.options->prefix) {
        auto hit = search.wanted.find(key);
        return hit != search.wanted.end() ? &*hit : nullptr;
    }
    for (std::size_t length = 0; length <= key.size(); ++length) {
        auto hit = search.wanted.find(key.substr(0, length));
        if (hit != search.wanted.end()) return &*hit;
    }
    return nullptr;
}

void emit(Index& index, const std::string& bytes) {
    if (index.deferring) index.deferred.push_back(bytes);
    else writeOut(bytes);
}

std::string shownLine(const Search& search, const Index& index, const std::string& text, const char* end) {
    std::string out = search.manyIndexes ? index.list.path + "\t" : std::string();
    return out + shownOut(text, Escape::Exact) + end;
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
        emit(index, jsonLine(object));
    } else if (search.options->list) {
        emit(index, shownLine(search, index, key, "\n"));
    } else {
        emit(index, shownLine(search, index, line, "\r\n"));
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

// The first fault of a table that does not describe a file of `size`
// bytes, or "".
std::string tableFault(const IndexHashTable& table, std::uint64_t size) {
    std::vector<SlotProblem> problems;
    std::vector<std::uint16_t> groups;
    groups.reserve(kIndexHashes);
    checkIndexHashTable(table, size, problems, groups);
    if (problems.empty()) return "";
    const SlotProblem& first = problems.front();
    const std::string holds =
        "slot " + std::to_string(first.slot) + " holds " + std::to_string(table.slots[first.slot]);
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

// The lines of one group, read as a stream through the index reader: a
// buffer of the reader's usual size, however large the group, and the
// lines that begin before the group's end.
bool searchGroup(Search& search, Index& index, const IndexGroup& group, std::string* reason) {
    ListReader& reader = *index.list.reader;
    const int fd = reader.input.fd;
    attachInput(reader.input, fd, std::max<std::size_t>(1, std::min<std::uint64_t>(group.end - group.start, kStreamBufferSize)));
    reader.kind = IndexList;
    reader.binary = true;
    reader.indexTableRead = true;  // read already, where it stands
    reader.indexTableSize = kIndexTableSize;
    if (!seekInput(reader.input, group.start)) {
        *reason = "cannot be read";
        return false;
    }
    while (tellInput(reader.input) < group.end && !outputReaderGone()) {
        ListItem item;
        EntryRead read = nextEntry(reader, item.entry);
        if (read.status == EntryStatus::End) break;
        if (read.status == EntryStatus::Failed) {
            *reason = "cannot be read";
            return false;
        }
        if (read.status != EntryStatus::Entry) continue;
        item.where = reader.lineOffset;
        item.index = true;
        finishEntry(item.entry, true);
        show(search, index, item);
    }
    return true;
}

// A binary index that is a file, searched for exact keys: the table where
// it stands, then each key's group. `tableBytes` are its first `count`
// bytes.
bool lookUpKeys(Search& search, Index& index, const unsigned char* tableBytes, std::size_t count,
                std::string* reason) {
    if (count < kIndexTableSize) {
        *reason = "is shorter than the table of a binary index";
        return false;
    }
    long long end = platform::ops().seek(index.list.input().fd, 0, platform::SeekFrom::End);
    if (end < 0) {
        *reason = "cannot be read";
        return false;
    }
    IndexHashTable table;
    decodeIndexHashTable(tableBytes, table);
    if (std::string fault = tableFault(table, static_cast<std::uint64_t>(end)); !fault.empty()) {
        *reason = fault;
        return false;
    }
    std::set<std::uint16_t> searched;
    for (const std::string& key : search.keys) {
        const std::uint16_t hash = indexKeyHash(key.c_str());
        if (!searched.insert(hash).second) continue;
        const std::optional<IndexGroup> found = findIndexGroup(table, hash);
        if (!found) continue;
        const IndexGroup& group = *found;
        if (group.end < group.start || group.end > static_cast<unsigned long long>(end)) {
            *reason = "ends inside the group its IndexHashTable names";
            return false;
        }
        if (!searchGroup(search, index, group, reason)) return false;
    }
    return true;
}

// Any index read through once; a binary one's lines are held until its
// size, known at its end, shows that its table describes it.
bool readThrough(Search& search, Index& index, std::string* reason) {
    ListFile& list = index.list;
    index.deferring = list.form == ListForm::BinaryIndex;
    ListVisitor visitor;
    visitor.entry = [&](const ListItem& item) { show(search, index, item); };
    if (!walkListEntries(list, visitor, reason)) return false;
    if (index.deferring) {
        const ListReader& reader = *list.reader;
        auto table = std::make_unique<IndexHashTable>();
        decodeIndexHashTable(reader.indexTable, *table);
        if (std::string fault = tableFault(*table, tellInput(reader.input)); !fault.empty()) {
            *reason = fault;
            return false;
        }
        for (const std::string& bytes : index.deferred) writeOut(bytes);
    }
    return true;
}

bool searchIndex(Search& search, Index& index, std::string* reason) {
    ListFile& list = index.list;
    if (!list.stream && !search.options->prefix && !search.options->list) {
        // A file: its table is read where it stands, into the reader's room
        // for it, and then only the groups of the keys, so that a large
        // index costs two reads a key. A file that turns out no binary index
        // is read from its start as any list is; its reader never takes
        // these bytes for a table.
        unsigned char* head = list.reader->indexTable;
        const std::size_t count = readCount(list.input().fd, head, kIndexTableSize);
        if (count > 0 && !showsBatchMagic(head, count) && showsBinaryIndex(head, count)) {
            list.form = ListForm::BinaryIndex;
            return lookUpKeys(search, index, head, count, reason);
        }
    }
    list.reader->lines.utf8 = search.options->utf8;
    if (!startList(list, TextKind::Detect, reason)) return false;
    if (list.headSize == 0) {
        *reason = emptyListReason(list) + ", not an index";
        return false;
    }
    warnOfUtf8List(list);
    if (list.form == ListForm::BinaryTagList || list.form == ListForm::TextTagList) {
        *reason = std::string("is a ") + listFormName(list.form) + ", not an index";
        return false;
    }
    return readThrough(search, index, reason);
}

bool findInIndex(Search& search, const std::string& path, std::string* reason) {
    Index index;
    if (!openList(index.list, path, reason)) return false;
    const bool ok = searchIndex(search, index, reason);
    closeList(index.list);
    return ok;
}

// A key as the user typed it, in the locale's character set, as the
// builder takes it. Under a UTF-8 locale a key that does not convert to
// Shift-JIS is told, and looked up as the bytes it is; under any other
// locale every key is taken as its bytes.
std::string builderKey(const std::string& typed) {
    std::string converted;
    if (isAsciiText(typed) || !localeUsesUtf8()) return indexKeyOf(typed.c_str());
    if (utf8ToSjis(typed, &converted)) return indexKeyOf(converted.c_str());
    writeErr("qevtool: find: the key \"" + typed +
             "\" does not convert from UTF-8 to Shift-JIS; it is looked up as its own bytes\n");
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
    search.wanted.insert(search.keys.begin(), search.keys.end());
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
        if (outputReaderGone()) break;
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
