/*
 * Opens a list, decides its form from its first bytes and gives its entries one at a time.
 * startListReader has to come before nextEntry, since the kind and the binary flag it sets choose
 * the reader of the lines or records. A failure is kept in the reader, and later nextEntry calls
 * return it without reading on.
 */
#include "parse/list_reader.h"

#include "parse/index_list_reader.h"
#include "parse/tag_list_binary_reader.h"
#include "parse/tag_list_reader.h"
#include "system/platform.h"

namespace qev {

bool openListReader(ListReader& reader, const char* path) {
    return openInput(reader.input, path, platform::OpenMode::Read);
}

void attachListReader(ListReader& reader, int fd) { attachInput(reader.input, fd); }

void closeListReader(ListReader& reader) { closeInput(reader.input); }

ExitCode readListHead(ListReader& reader) {
    const unsigned char* bytes = nullptr;
    long n = peekInput(reader.input, kDetectionSize, &bytes);
    if (n <= 0) return kReadError;
    reader.head = bytes;
    reader.headSize = static_cast<std::size_t>(n);
    return kSuccess;
}

ExitCode startListReader(ListReader& reader, ListKind kind) {
    if (reader.head == nullptr) {
        ExitCode code = readListHead(reader);
        if (code != kSuccess) return code;
    }
    reader.kind = kind;
    return decideInputForm(kind, reader.head, reader.headSize, &reader.binary);
}

EntryRead nextEntry(ListReader& reader, Entry& entry) {
    // The head points into the input's buffer, which reading moves on.
    reader.head = nullptr;
    reader.headSize = 0;
    if (reader.failure != kSuccess) return {.status = EntryStatus::Failed, .code = reader.failure};
    // The caller may pass the same Entry again, so lengths noted for the previous line must not
    // pass for this one's.
    entry.lengthsKnown = false;
    entry.nameLengthKnown = false;
    EntryRead read;
    // The index reader handles both of its forms itself; only TAG lists are split by form here.
    if (reader.kind == IndexList) read = nextIndexLine(reader, entry);
    else read = reader.binary ? nextTagRecord(reader, entry) : nextTagLine(reader, entry);
    if (read.status == EntryStatus::Failed) reader.failure = read.code;
    return read;
}

}  // namespace qev
