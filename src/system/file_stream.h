// Buffered files over the platform layer.
//
// An InputFile reads through a 64 KiB buffer and knows its position without
// asking the system, so that reading a list line by line costs one system
// call per buffer, not per line. An OutputFile collects writes in a buffer of
// the same size; a failed write is sticky, so the first failure shows at the
// next checked write, flush or close.
#ifndef QEV_SYSTEM_FILE_STREAM_H
#define QEV_SYSTEM_FILE_STREAM_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "system/exit_code.h"
#include "system/platform.h"

namespace qev {

inline constexpr std::size_t kStreamBufferSize = 65536;

// What a read of a line (or of any piece up to a delimiter) found.
enum class LineRead {
    Line,    // something was read
    End,     // the end of the file, nothing read
    Failed,  // a read failed
};

struct InputFile {
    int fd = -1;  // -1 for bytes held in memory (holdInput)
    std::unique_ptr<unsigned char[]> buffer;
    std::size_t capacity = 0;
    std::size_t begin = 0;       // next unread byte in buffer
    std::size_t end = 0;         // bytes held in buffer
    std::uint64_t bufferAt = 0;  // file offset of buffer[0]
    bool atEnd = false;          // the last fill found the end of the file
    bool failed = false;         // a read or seek failed
    // Offset just after the CR that ended the last line piece read, given or
    // real; an LF there already has its CR (kept for the line reader).
    std::uint64_t crEndsAt = UINT64_MAX;
    // Offset at which the last line piece read began, after the NUL bytes
    // passed over before it (kept by the line reader).
    std::uint64_t lineStart = 0;
};

struct OutputFile {
    int fd = -1;
    std::unique_ptr<unsigned char[]> buffer;
    std::size_t used = 0;
    std::uint64_t bufferAt = 0;  // file offset at which buffer[0] goes
    bool failed = false;
};

// Makes `file` an input of `size` bytes held in memory, with no file behind
// it: reads give those bytes, then the end. The buffer is kept and grown as
// the bytes need.
void holdInput(InputFile& file, const char* bytes, std::size_t size);

// Opens `path` for reading; false when it cannot be opened.
bool openInput(InputFile& file, const char* path, platform::OpenMode mode = platform::OpenMode::Read);
// Attaches an already open descriptor, read in pieces of `capacity` bytes.
void attachInput(InputFile& file, int fd, std::size_t capacity = kStreamBufferSize);
void closeInput(InputFile& file);

// Reads up to `size` bytes; returns the count, 0 at the end, -1 when a read
// fails (also after some bytes).
long readInput(InputFile& file, void* target, std::size_t size);

// Reads exactly `size` bytes, as a record or a header is read: 0, or
// kReadError when a read fails or the file ends before them.
ExitCode readInputWhole(InputFile& file, void* target, std::size_t size);

// Makes the next `size` bytes (fewer at the end of the file) readable at
// `*bytes` without moving past them: they are read again by the next read.
// Returns their count, or -1 when a read fails. The bytes stay valid until
// the next read, peek or seek.
long peekInput(InputFile& file, std::size_t size, const unsigned char** bytes);

// Reads bytes up to and including the first LF, at most `limit` bytes, into
// `target` (or passes over them when `target` is null), and stores their
// count. A failed read gives Failed even after some bytes.
LineRead readInputLine(InputFile& file, char* target, std::size_t limit, std::size_t* count);

// Appends to `target` the bytes up to and including the next `delimiter`.
// Gives Line when the delimiter was found, End at the end of the file (what
// came before it is appended), Failed when a read fails.
LineRead readInputThrough(InputFile& file, char delimiter, std::vector<char>& target);

// Reads exactly `size` bytes at `offset` without using or moving the
// buffered position; false when they cannot all be read.
bool readInputAt(InputFile& file, std::uint64_t offset, void* target, std::size_t size);

std::uint64_t tellInput(const InputFile& file);
// The byte just before the position, when the buffer still holds it; else -1.
int lastByteRead(const InputFile& file);
bool seekInput(InputFile& file, std::uint64_t offset);

// Writes the `size` bytes at `data` to `fd` as an output's buffer is written
// out: write after write until all are written or one fails. Returns the
// bytes written, `size` when none failed.
std::size_t writeWhole(int fd, const void* data, std::size_t size);

// Opens `path` for writing as the platform mode says; false on failure.
bool openOutput(OutputFile& file, const char* path, platform::OpenMode mode);
void attachOutput(OutputFile& file, int fd);

// Each returns 0, or kWriteError when this or an earlier write has failed.
ExitCode writeOutput(OutputFile& file, const void* data, std::size_t size);
ExitCode flushOutput(OutputFile& file);
// The free end of the buffer, to make up to `room` bytes in place, or null
// when fewer are free or a write has failed: those bytes then go through
// writeOutput, which fills the buffer up and writes it out, so the file is
// written in the same pieces either way. commitOutput takes the `size` bytes
// made there as written.
inline unsigned char* outputRoom(OutputFile& file, std::size_t room) {
    if (file.failed || file.buffer == nullptr || kStreamBufferSize - file.used < room) return nullptr;
    return file.buffer.get() + file.used;
}
inline void commitOutput(OutputFile& file, std::size_t size) { file.used += size; }
// Forgets what is buffered and not yet written: the file stays as it is.
inline void discardOutput(OutputFile& file) { file.used = 0; }
std::uint64_t tellOutput(const OutputFile& file);
// The seeks write what is buffered first: they return 0, kWriteError, or
// kSeekError when the system refuses the seek.
ExitCode seekOutput(OutputFile& file, std::uint64_t offset);
ExitCode seekOutputToEnd(OutputFile& file);
// Writes `size` bytes over the file at `offset`, as a header is written over
// its placeholder: what is still buffered goes first, so that a full disk
// shows as a write error, not as a failed seek. The position is left just
// after the bytes written. Returns 0, kWriteError or kSeekError.
ExitCode rewriteOutput(OutputFile& file, std::uint64_t offset, const void* data, std::size_t size);
// Flushes and closes; kWriteError when anything failed. The file is closed either way.
ExitCode closeOutput(OutputFile& file);

}  // namespace qev

#endif
