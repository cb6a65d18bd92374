#include "tool/list_file.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "formats/binary_index.h"
#include "formats/tag_file_table.h"
#include "formats/tag_record.h"
#include "formats/text_line.h"
#include "formats/binary_tag_list.h"
#include "scan/byte_scan.h"
#include "scan/line_reader.h"
#include "system/file_stream.h"
#include "system/messages.h"
#include "tool/tool_console.h"

namespace qev::tool {
namespace {

void cutAtCr(char* text) {
    if (char* cr = std::strchr(text, '\r')) *cr = '\0';
}

bool isIndexCommentLine(const char* line) {
    return std::string(line) == std::string(sjis(*text::kIndexComment[1])) + "\r\n";
}

// The kind of a text list from the lines of its head (see the header).
TextKind detectTextKind(const unsigned char* head, std::size_t size) {
    std::size_t at = 0;
    for (int lineNumber = 1; at < size; ++lineNumber) {
        std::size_t end = at;
        while (end < size && head[end] != '\n') ++end;
        std::string line(reinterpret_cast<const char*>(head) + at, end - at);
        if (end < size) line += '\n';
        at = end + 1;
        if (!line.empty() && line.back() == '\n' && (line.size() < 2 || line[line.size() - 2] != '\r'))
            line.insert(line.size() - 1, "\r");
        if (lineNumber == 2 && isIndexCommentLine(line.c_str())) return TextKind::Index;
        char* start = skipSet(line.data(), kBlanks);
        if (*start == '\0' || inSet(*start, ";\r\n")) continue;
        char* wordEnd = findFirstOf(start, " =\t\r");
        const std::string_view nameMarks = "(<:";
        bool nameLike = std::find_first_of(start, wordEnd, nameMarks.begin(), nameMarks.end()) != wordEnd;
        return *skipSet(wordEnd, kBlanks) == '=' && !nameLike ? TextKind::Index : TextKind::Tag;
    }
    return TextKind::Tag;
}

// Reads into the input's buffer, without using them up, up to `size` bytes
// from the start of a list just opened.
std::size_t fillHead(InputFile& file, std::size_t size) {
    while (file.end < size && !file.atEnd && !file.failed) {
        long n = platform::ops().read(file.fd, file.buffer.get() + file.end, size - file.end);
        if (n < 0) file.failed = true;
        else if (n == 0) file.atEnd = true;
        else file.end += static_cast<std::size_t>(n);
    }
    return file.end;
}

// True when the last byte read was a LF.
bool lastReadWasLf(const InputFile& file) { return file.begin > 0 && file.buffer[file.begin - 1] == '\n'; }

bool walkBinaryTagList(InputFile& file, const ListVisitor& visitor, std::string* reason) {
    unsigned char header[kBatchHeaderSize];
    if (readInput(file, header, sizeof header) != static_cast<long>(sizeof header)) {
        *reason = "is shorter than a batch search list header";
        return false;
    }
    if (!hasBatchMagic(header)) {
        *reason = "has no batch search list magic";
        return false;
    }
    auto table = std::make_unique<TagFileTable>();
    if (walkTagFileTable(header, *table) != TableWalk::Ok) {
        *reason = "has a TagFileTable that does not fit its header";
        return false;
    }
    const std::int16_t recordCount = batchRecordCount(header);
    char listJump[sizeof kListJump];
    std::memcpy(listJump, kListJump, sizeof kListJump);
    for (std::int16_t i = 0; i < recordCount; ++i) {
        unsigned char bytes[kTagRecordSize];
        if (readInput(file, bytes, sizeof bytes) != static_cast<long>(sizeof bytes)) {
            *reason = "ends before record " + std::to_string(i + 1);
            return false;
        }
        TagRecord record;
        decodeTagRecord(bytes, record);
        if (record.fileNumber < 0 || record.fileNumber > table->count) {
            *reason = "has a record that names no TAG file: record " + std::to_string(i + 1);
            return false;
        }
        ListItem item;
        item.where = static_cast<std::uint64_t>(i) + 1;
        auto number = static_cast<std::uint16_t>(record.fileNumber);
        item.entry.tagFile = number == 0 ? listJump : const_cast<char*>(tagFileEntryName(*table, number));
        item.hasFileTime = number != 0;
        if (item.hasFileTime) item.fileTime = tagFileEntryTime(*table, number);
        item.entry.locationKind = kFilePointer;
        item.entry.locationText = " ";
        item.entry.location = record.location;
        cutAtCr(record.text);
        item.entry.keyText = record.text;
        if (visitor.entry) visitor.entry(item);
    }
    return true;
}

// Text lines, or the lines of a binary index from just past its table.
bool walkLines(InputFile& file, bool binary, bool index, const ListVisitor& visitor, std::string* reason) {
    std::vector<char> line(kLineBufferSize);
    std::vector<char> text(kIndexTextSize);
    std::uint64_t lineNumber = 0;
    bool continues = false;  // the line before was a piece of a longer line
    for (;;) {
        // NUL bytes between the groups of a binary index are passed over
        // here, so that a line's offset is where it begins.
        unsigned char first = 0;
        long n;
        while ((n = readInput(file, &first, 1)) == 1 && first == 0) {
        }
        if (n < 0) {
            *reason = "cannot be read";
            return false;
        }
        if (n == 0) return true;
        const std::uint64_t start = tellInput(file) - 1;
        seekInput(file, start);
        LineRead read = readLine(file, line.data());
        if (read == LineRead::Failed) {
            *reason = "cannot be read";
            return false;
        }
        if (read == LineRead::End) return true;
        ++lineNumber;
        ListItem item;
        item.where = binary ? start : lineNumber;
        item.index = index;
        if (!lastReadWasLf(file) && visitor.fault) {
            unsigned char next = 0;
            bool atEnd = readInput(file, &next, 1) == 0;
            if (!atEnd) seekInput(file, tellInput(file) - 1);
            if (atEnd) visitor.fault(item.where, LineFault::NoLineEnd, kSuccess);
            else if (!continues) visitor.fault(item.where, LineFault::LongLine, kSuccess);
            continues = !atEnd;
        } else {
            continues = false;
        }
        ExitCode refusal = kSuccess;
        LineResult parsed = index ? parseIndexText(line.data(), text.data(), item.entry, &refusal)
                                  : parseTagText(line.data(), item.entry, &refusal);
        if (parsed == LineResult::Skipped) continue;
        if (parsed == LineResult::Refused) {
            if (visitor.fault) visitor.fault(item.where, LineFault::Refused, refusal);
            continue;
        }
        finishEntry(item.entry, index);
        if (visitor.entry) visitor.entry(item);
    }
}

// Refuses what cannot be read as a list in one pass: a device that can seek
// never ends (/dev/zero) or is no list (/dev/null, a disk).
bool checkKind(ListFile& list, std::string* reason) {
    platform::FileIdentity identity;
    if (platform::ops().identifyOpen(list.input.fd, &identity) != 0) {
        *reason = "cannot be read";
        return false;
    }
    if (identity.regular) return true;
    if (platform::ops().seek(list.input.fd, 0, platform::SeekFrom::Start) >= 0) {
        *reason = "is a device, not a list file";
        return false;
    }
    list.stream = true;
    return true;
}

}  // namespace

void finishEntry(Entry& entry, bool index) {
    cutAtCr(entry.tagFile);
    cutAtCr(entry.keyText);
    if (!index) return;
    std::size_t length = std::strlen(entry.keyText);
    while (length > 0 && (entry.keyText[length - 1] == ' ' || entry.keyText[length - 1] == '\t')) --length;
    entry.keyText[length] = '\0';
}

const char* listFormName(ListForm form) {
    switch (form) {
    case ListForm::BinaryTagList: return "binary TAG list";
    case ListForm::BinaryIndex: return "binary index";
    case ListForm::TextTagList: return "text TAG list";
    case ListForm::TextIndex: return "text index";
    }
    return "";
}

const char* listFormKey(ListForm form) {
    switch (form) {
    case ListForm::BinaryTagList: return "tag-binary";
    case ListForm::BinaryIndex: return "index-binary";
    case ListForm::TextTagList: return "tag-text";
    case ListForm::TextIndex: return "index-text";
    }
    return "";
}

bool openList(ListFile& list, const std::string& path, TextKind kind, std::string* reason) {
    list.path = path;
    if (path == "-") {
        attachInput(list.input, 0);
        list.stream = true;
    } else if (!openInput(list.input, path.c_str())) {
        *reason = cannotOpen();
        return false;
    } else if (!checkKind(list, reason)) {
        closeList(list);
        return false;
    }
    const std::size_t size = fillHead(list.input, kListHeadSize);
    if (list.input.failed) {
        *reason = "cannot be read";
        closeList(list);
        return false;
    }
    list.headSize = size;
    const unsigned char* head = listHead(list);
    list.nulLine = 0;
    if (size >= kMagicOffset + kMagicSize && hasBatchMagic(head)) {
        list.form = ListForm::BinaryTagList;
    } else if (size >= 2 && head[0] == 0 && head[1] == 0) {
        list.form = ListForm::BinaryIndex;
    } else {
        const std::size_t scanned = std::min(size, kBatchHeaderSize);
        const unsigned char* nul = std::find(head, head + scanned, 0);
        if (nul != head + scanned) list.nulLine = 1 + static_cast<std::uint64_t>(std::count(head, nul, '\n'));
        if (kind == TextKind::Detect) kind = detectTextKind(head, size);
        list.form = kind == TextKind::Index ? ListForm::TextIndex : ListForm::TextTagList;
    }
    return true;
}

void closeList(ListFile& list) {
    // Standard input is left open: it is not ours.
    if (list.path != "-") closeInput(list.input);
    list.input.fd = -1;
}

const unsigned char* listHead(const ListFile& list) { return list.input.buffer.get(); }

bool skipListBytes(ListFile& list, std::uint64_t count) {
    const std::uint64_t target = tellInput(list.input) + count;
    if (!list.stream) return seekInput(list.input, target);
    unsigned char scratch[4096];
    while (tellInput(list.input) < target) {
        const std::uint64_t left = target - tellInput(list.input);
        long n = readInput(list.input, scratch, static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof scratch)));
        if (n <= 0) return false;
    }
    return true;
}

bool walkListEntries(ListFile& list, const ListVisitor& visitor, std::string* reason) {
    InputFile& file = list.input;
    switch (list.form) {
    case ListForm::BinaryTagList: return walkBinaryTagList(file, visitor, reason);
    case ListForm::BinaryIndex: {
        unsigned char table[kIndexTableSize];
        if (readInput(file, table, sizeof table) != static_cast<long>(sizeof table)) {
            *reason = "is shorter than the table of a binary index";
            return false;
        }
        return walkLines(file, true, true, visitor, reason);
    }
    case ListForm::TextTagList: return walkLines(file, false, false, visitor, reason);
    case ListForm::TextIndex: return walkLines(file, false, true, visitor, reason);
    }
    return false;
}

}  // namespace qev::tool
