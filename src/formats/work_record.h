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
#include <vector>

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

// Reads the record at the work file's position as readWorkRecord does and
// shows it in `view`: in the input's own buffer when the record lies whole
// in it (valid until the next read, peek or seek), else read into `spare`.
LineRead viewWorkRecord(InputFile& work, std::vector<char>& spare, WorkRecordView& view);

// Sets the entry from the record in `buffer`: tagFile and keyText point into
// it, keyText cut at its first CR. Returns the record's location mark.
unsigned char decodeWorkRecord(std::vector<char>& buffer, Entry& entry);

}  // namespace qev

#endif
