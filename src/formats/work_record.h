// The work file's records: one per entry, back to back from offset 0.
//
// A record is the TAG file name up to its first CR and a NUL; a location
// mark (0 none, '(' a line number, '<' a file pointer) and the location as 4
// little-endian bytes; the key text, followed by CR LF when it holds no CR;
// and a NUL. The mark and the location may be zero bytes, so readers find
// them by position, never by searching.
#ifndef QEV_FORMATS_WORK_RECORD_H
#define QEV_FORMATS_WORK_RECORD_H

#include <cstdint>
#include <cstring>
#include <vector>

#include "formats/byte_order.h"
#include "formats/entry.h"
#include "system/exit_code.h"
#include "system/file_stream.h"

namespace qev {

inline constexpr unsigned char kNoLocationMark = 0;
inline constexpr unsigned char kLineNumberMark = '(';
inline constexpr unsigned char kFilePointerMark = '<';
inline constexpr std::size_t kLocationBlockSize = 5;

// Appends the entry as one record at the work file's end, cutting the
// entry's tagFile at its first CR first. Returns 0 or kWriteError.
ExitCode writeWorkRecord(OutputFile& work, Entry& entry);

// Reads the record at the work file's position into `buffer` and leaves the
// position just after it; a record of any length is read whole. Stores the
// record's length in the file when `length` is given. Gives End at the end
// of the file.
LineRead readWorkRecord(InputFile& work, std::vector<char>& buffer, std::size_t* length = nullptr);

// A record as it lies in a buffer, read without copying or changing it.
struct WorkRecordView {
    const char* tagFile = nullptr;  // NUL-terminated
    std::size_t tagFileLength = 0;
    unsigned char mark = kNoLocationMark;
    std::uint32_t location = 0;
    const char* keyText = nullptr;  // up to the record's NUL, CR and all
};

// Shows the record that begins at `bytes`, of which `held` bytes are at
// hand, and stores its length; false when it does not end within them.
inline bool viewRecordIn(const unsigned char* bytes, std::size_t held, WorkRecordView& view, std::size_t* size) {
    const auto* nameEnd = static_cast<const unsigned char*>(std::memchr(bytes, '\0', held));
    if (nameEnd == nullptr) return false;
    const auto textAt = static_cast<std::size_t>(nameEnd - bytes) + 1 + kLocationBlockSize;
    if (textAt >= held) return false;
    const auto* textEnd = static_cast<const unsigned char*>(std::memchr(bytes + textAt, '\0', held - textAt));
    if (textEnd == nullptr) return false;
    const auto* first = reinterpret_cast<const char*>(bytes);
    view.tagFile = first;
    view.tagFileLength = static_cast<std::size_t>(nameEnd - bytes);
    view.mark = nameEnd[1];
    view.location = readU32le(nameEnd + 2);
    view.keyText = first + textAt;
    *size = static_cast<std::size_t>(textEnd - bytes) + 1;
    return true;
}

// viewWorkRecord for a record that does not lie whole in the input's buffer.
LineRead viewWorkRecordBeyondBuffer(InputFile& work, std::vector<char>& spare, WorkRecordView& view);

// Reads the record at the work file's position as readWorkRecord does and
// shows it in `view`: in the input's own buffer when the record lies whole
// in it (valid until the next read, peek or seek), else read into `spare`.
// In line: it runs for every record of a binary index build.
inline LineRead viewWorkRecord(InputFile& work, std::vector<char>& spare, WorkRecordView& view) {
    const std::size_t held = work.end - work.begin;
    std::size_t size = 0;
    if (held > 0 && viewRecordIn(work.buffer.get() + work.begin, held, view, &size)) {
        work.begin += size;  // still within the buffer
        return LineRead::Line;
    }
    return viewWorkRecordBeyondBuffer(work, spare, view);
}

// Sets the entry from the record in `buffer`: tagFile and keyText point into
// it, keyText cut at its first CR. Returns the record's location mark.
unsigned char decodeWorkRecord(std::vector<char>& buffer, Entry& entry);

}  // namespace qev

#endif
