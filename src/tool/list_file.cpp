#include "tool/list_file.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "formats/binary_index.h"
#include "formats/binary_tag_list.h"
#include "formats/input_form.h"
#include "formats/text_line.h"
#include "locate/tag_file.h"
#include "scan/byte_scan.h"
#include "scan/utf8.h"
#include "system/platform.h"
#include "system/messages.h"
#include "tool/text_kind_guess.h"
#include "tool/tool_console.h"

namespace qev::tool {
namespace {

// The kind of a text list guessed from its first lines: those of the
// detection bytes of a stream; for a file, which can be read on without
// moving the reader, as many as the guess needs, a block at a time.
TextKind guessKind(const ListFile& list, const unsigned char* head, std::size_t size, bool utf8) {
    TextKindGuess guess;
    guess.utf8 = utf8;
    const bool more = feedKindGuess(guess, std::string_view(reinterpret_cast<const char*>(head), size));
    const bool whole = size < kDetectionSize;
    if (!more || list.stream || whole) return endKindGuess(guess, whole);
    std::string block(kGuessBytes, '\0');
    auto offset = static_cast<long long>(size);
    for (;;) {
        const long n = platform::ops().readAt(list.input().fd, block.data(), block.size(), offset);
        // The end of the file, or a read that fails: the last line cut short
        // is not read then.
        if (n <= 0) return endKindGuess(guess, n == 0);
        offset += n;
        if (!feedKindGuess(guess, std::string_view(block.data(), static_cast<std::size_t>(n))))
            return endKindGuess(guess, false);
    }
}

}  // namespace

std::string readingText(const ListReader& reader, ListForm form, const EntryRead& read) {
    if (read.status == EntryStatus::Refused) return "not an entry, passed over";
    const ExitCode code = read.code;
    if (form != ListForm::BinaryTagList || (code != kReadError && code != kBadBatchList)) return "cannot be read";
    const std::uint32_t record = reader.currentLine;
    if (code == kReadError) {
        if (reader.input.failed) return "cannot be read";
        if (!reader.headerRead) return "is shorter than a batch search list header";
        return "ends before record " + std::to_string(record);
    }
    if (!reader.headerRead) return "has a header or TagFileTable that qev refuses";
    return "has a record that names no TAG file: record " + std::to_string(record);
}

namespace {

// Refuses what cannot be read as a list in one pass: a device that can seek
// never ends (/dev/zero) or is no list (/dev/null, a disk).
bool checkKind(ListFile& list, std::string* reason) {
    platform::FileIdentity identity;
    const int fd = list.input().fd;
    if (platform::ops().identifyOpen(fd, &identity) != 0) {
        *reason = "cannot be read";
        return false;
    }
    if (identity.regular) return true;
    if (platform::ops().seek(fd, 0, platform::SeekFrom::Start) >= 0) {
        *reason = "is a device, not a list file";
        return false;
    }
    list.stream = true;
    return true;
}

// The text faults seen through the reader: a line that did not end in LF
// is a piece of a longer line when more follows, else the cut-short end.
struct LineEnds {
    bool pending = false;  // the line last read did not end
    bool told = false;     // the long line it belongs to was told
    std::uint64_t where = 0;
};

void passLine(LineEnds& ends, const ListReader& reader, const ListVisitor& visitor) {
    if (ends.pending && !ends.told) {
        if (visitor.fault) visitor.fault(ends.where, LineFault::LongLine, Refusal::None);
        ends.told = true;
    }
    if (!ends.pending) ends.told = false;
    ends.pending = !reader.lineEnded;
    ends.where = reader.currentLine;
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

bool openList(ListFile& list, const std::string& path, std::string* reason) {
    list.path = path;
    if (path == "-") {
        // Standard input is read in one pass even when it is a file: its
        // position need not be its start.
        attachListReader(*list.reader, 0);
        if (!checkKind(list, reason)) return false;
        list.stream = true;
        return true;
    }
    if (!openListReader(*list.reader, path.c_str())) {
        *reason = cannotOpen();
        return false;
    }
    if (!checkKind(list, reason)) {
        closeList(list);
        return false;
    }
    return true;
}

bool startList(ListFile& list, TextKind kind, std::string* reason) {
    ListReader& reader = *list.reader;
    if (readListHead(reader) != kSuccess && reader.input.failed) {
        *reason = "cannot be read";
        return false;
    }
    const unsigned char* head = reader.head;
    const std::size_t size = head != nullptr ? reader.headSize : 0;
    list.headSize = size;
    list.nulLine = 0;
    if (size > 0 && showsBatchMagic(head, size)) {
        list.form = ListForm::BinaryTagList;
    } else if (size > 0 && showsBinaryIndex(head, size)) {
        list.form = ListForm::BinaryIndex;
    } else {
        const unsigned char* nul = std::find(head, head + size, 0);
        if (nul != head + size) list.nulLine = 1 + static_cast<std::uint64_t>(std::count(head, nul, '\n'));
        if (kind == TextKind::Detect) {
            kind = guessKind(list, head, size, reader.lines.utf8);
        }
        list.form = kind == TextKind::Index ? ListForm::TextIndex : ListForm::TextTagList;
    }
    // A binary list is read as it is, UTF-8 or not.
    if (list.form == ListForm::BinaryTagList || list.form == ListForm::BinaryIndex) reader.lines.utf8 = false;
    // The reader decides the same binary form from the same bytes; a text
    // list with a NUL byte, which it refuses, is walked all the same.
    if (size > 0) startListReader(reader, isIndexForm(list.form) ? IndexList : TagList);
    return true;
}

bool openList(ListFile& list, const std::string& path, TextKind kind, std::string* reason) {
    if (!openList(list, path, reason)) return false;
    if (startList(list, kind, reason)) return true;
    closeList(list);
    return false;
}

bool openList(ListFile& list, const std::string& path, const ListOptions& options, std::string* reason) {
    if (!openList(list, path, reason)) return false;
    list.reader->lines.utf8 = options.utf8;
    if (startList(list, options.kind, reason)) return true;
    closeList(list);
    return false;
}

void useListOptions(const ListOptions& options) { setTagFileFolder(options.base); }

bool looksLikeUtf8List(const ListFile& list) {
    const bool text = list.form == ListForm::TextTagList || list.form == ListForm::TextIndex;
    return text && !list.reader->lines.utf8 && list.headSize > 0 && list.reader->head != nullptr &&
           looksLikeUtf8(list.reader->head, list.headSize);
}

void warnOfUtf8List(const ListFile& list) {
    if (looksLikeUtf8List(list)) writeErr("qevtool: " + list.path + ": looks like UTF-8, read as Shift-JIS; -U reads it as UTF-8\n");
}

std::string emptyListReason(const ListFile& list) {
    return list.stream ? "has nothing left to read (it is empty, or was read to its end already)" : "is empty";
}

void closeList(ListFile& list) {
    // Standard input is left open: it is not ours.
    if (list.path != "-") closeListReader(*list.reader);
    list.reader->input.fd = -1;
}

namespace {

// A binary index's table, read before its lines; false, with the reason,
// when it cannot be read whole.
bool readTable(ListReader& reader, std::string* reason) {
    if (readIndexTable(reader) != kSuccess) {
        *reason = "cannot be read";
        return false;
    }
    if (reader.indexTableSize < kIndexTableSize) {
        *reason = "is shorter than the table of a binary index";
        return false;
    }
    return true;
}

// Hands an entry just read to the visitor.
void visitEntry(const ListFile& list, ListItem& item, const ListVisitor& visitor) {
    const ListReader& reader = *list.reader;
    item.index = isIndexForm(list.form);
    item.hasFileTime = list.form == ListForm::BinaryTagList && reader.hasFileTime;
    item.fileTime = reader.fileTime;
    finishEntry(item.entry, item.index);
    if (visitor.entry) visitor.entry(item);
}

// What the end of a text list tells: its last line (an entry's or a comment
// passed over) cut short, the reader having counted the line it found
// missing; or a Ctrl-Z that begins a line and ends the list before its end.
void tellEnd(ListReader& reader, const ListVisitor& visitor) {
    if (reader.currentLine > 1 && !reader.lineEnded)
        visitor.fault(reader.currentLine - 1, LineFault::NoLineEnd, Refusal::None);
    unsigned char next = 0;
    if (readInput(reader.input, &next, 1) == 1) visitor.fault(reader.currentLine, LineFault::CtrlZ, Refusal::None);
}

}  // namespace

bool walkListEntries(ListFile& list, const ListVisitor& visitor, std::string* reason) {
    ListReader& reader = *list.reader;
    if (list.headSize == 0) return true;
    if (list.form == ListForm::BinaryIndex && !readTable(reader, reason)) return false;
    const bool text = list.form == ListForm::TextTagList || list.form == ListForm::TextIndex;
    LineEnds ends;
    // A reader of the results that went away ends the walk where it is.
    while (!outputReaderGone()) {
        ListItem item;
        EntryRead read = nextEntry(reader, item.entry);
        if (read.status == EntryStatus::Failed) {
            *reason = readingText(reader, list.form, read);
            return false;
        }
        if (read.status == EntryStatus::End) {
            if (text && visitor.fault) tellEnd(reader, visitor);
            return true;
        }
        if (text) passLine(ends, reader, visitor);
        item.where = list.form == ListForm::BinaryIndex ? reader.lineOffset : reader.currentLine;
        if (read.status == EntryStatus::Refused) {
            if (visitor.fault) visitor.fault(item.where, LineFault::Refused, read.refusal);
            continue;
        }
        if (read.status == EntryStatus::Entry) visitEntry(list, item, visitor);
    }
    return true;
}

}  // namespace qev::tool
