// Buffered reading and writing over the platform table.
#include "system/file_stream.h"

#include <cstring>
#include <utility>

namespace qev {
namespace {

// Refills an exhausted buffer; false at the end of the file or on failure.
bool fillInput(InputFile& file) {
    if (file.failed) return false;
    if (file.fd < 0) {
        file.atEnd = true;  // held bytes: nothing behind them
        return false;
    }
    file.bufferAt += file.end;
    file.begin = 0;
    file.end = 0;
    long n = platform::ops().read(file.fd, file.buffer.get(), file.capacity);
    if (n < 0) {
        file.failed = true;
        return false;
    }
    if (n == 0) {
        file.atEnd = true;
        return false;
    }
    file.atEnd = false;
    file.end = static_cast<std::size_t>(n);
    return true;
}

bool drain(OutputFile& file) {
    if (!file.failed) {
        const std::size_t done = writeWhole(file.fd, file.buffer.get(), file.used);
        file.failed = done < file.used;
        file.bufferAt += done;
    }
    file.used = 0;
    return !file.failed;
}

}  // namespace

std::size_t writeWhole(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const long n = platform::ops().write(fd, bytes + done, size - done);
        // A short write is carried on: 4096 of 65536 written leaves 61440 for the next call. A
        // result of 0 stops the loop as an error does, or it could spin forever.
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void attachInput(InputFile& file, int fd, std::size_t capacity) {
    file = InputFile{};
    file.fd = fd;
    file.capacity = capacity;
    file.buffer.reset(new unsigned char[capacity]);
}

bool openInput(InputFile& file, const char* path, platform::OpenMode mode) {
    int fd = platform::ops().open(path, mode);
    if (fd < 0) return false;
    attachInput(file, fd);
    return true;
}

void holdInput(InputFile& file, const char* bytes, std::size_t size) {
    if (file.buffer == nullptr || file.capacity < size) {
        // The old buffer is freed before the copy, so `bytes` must not point into it.
        file.buffer.reset(new unsigned char[size]);
        file.capacity = size;
    }
    if (size > 0) std::memcpy(file.buffer.get(), bytes, size);
    // With fd at -1 the refills stop before they look at afterHeld, so a value left from an
    // earlier file has no effect.
    file.fd = -1;
    file.begin = 0;
    file.end = size;
    file.bufferAt = 0;
    file.atEnd = true;
    file.failed = false;
    // Offsets start again at 0, and an old CR offset could match one of the new bytes.
    file.crEndsAt = UINT64_MAX;
}

void closeInput(InputFile& file) {
    if (file.fd >= 0) platform::ops().close(file.fd);
    file.fd = -1;
}

long readInput(InputFile& file, void* target, std::size_t size) {
    auto* out = static_cast<unsigned char*>(target);
    std::size_t done = 0;
    while (done < size) {
        // False means the end or a failure alike; file.failed tells them apart after the loop.
        // Bytes copied before a failure stay in `target`, and the position has moved past them.
        if (file.begin == file.end && !fillInput(file)) break;
        std::size_t take = file.end - file.begin;
        if (take > size - done) take = size - done;
        std::memcpy(out + done, file.buffer.get() + file.begin, take);
        file.begin += take;
        done += take;
    }
    // A failed read is reported even when some bytes came before it.
    if (file.failed) return -1;
    return static_cast<long>(done);
}

ExitCode readInputWhole(InputFile& file, void* target, std::size_t size) {
    return readInput(file, target, size) == static_cast<long>(size) ? kSuccess : kReadError;
}

long peekInput(InputFile& file, std::size_t size, const unsigned char** bytes) {
    if (file.end - file.begin < size && !file.failed) {
        // Move what is unread to the front, then fill behind it.
        if (file.capacity < size) {
            std::unique_ptr<unsigned char[]> larger(new unsigned char[size]);
            std::memcpy(larger.get(), file.buffer.get() + file.begin, file.end - file.begin);
            file.buffer = std::move(larger);
            file.capacity = size;
        } else {
            std::memmove(file.buffer.get(), file.buffer.get() + file.begin, file.end - file.begin);
        }
        file.bufferAt += file.begin;
        file.end -= file.begin;
        file.begin = 0;
        while (file.end < size && file.fd >= 0) {
            long n = platform::ops().read(file.fd, file.buffer.get() + file.end, file.capacity - file.end);
            if (n < 0) file.failed = true;
            if (n <= 0) break;
            file.end += static_cast<std::size_t>(n);
        }
        file.atEnd = file.end < size && !file.failed;
    }
    if (file.failed) return -1;
    *bytes = file.buffer.get() + file.begin;
    const std::size_t held = file.end - file.begin;
    return static_cast<long>(held < size ? held : size);
}

LineRead readInputLine(InputFile& file, char* target, std::size_t limit, std::size_t* count) {
    std::size_t done = 0;
    while (done < limit) {
        if (file.begin == file.end && !fillInput(file)) break;
        const unsigned char* from = file.buffer.get() + file.begin;
        std::size_t avail = file.end - file.begin;
        // An LF beyond the limit is not looked for: "ab\n" with a limit of 2 gives "ab" as a Line,
        // and the next call gives the LF alone. A limit of 0 reads nothing and, with no earlier
        // failure, gives End.
        if (avail > limit - done) avail = limit - done;
        const void* lf = std::memchr(from, '\n', avail);
        std::size_t take = lf != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - from) + 1 : avail;
        if (target != nullptr) std::memcpy(target + done, from, take);
        file.begin += take;
        done += take;
        if (lf != nullptr) break;
    }
    *count = done;
    if (file.failed) return LineRead::Failed;
    return done > 0 ? LineRead::Line : LineRead::End;
}

// `target` is not cleared first. Each buffer's share is appended as it comes, so a piece may span
// several refills; at End the caller must compare sizes to see whether an undelimited rest was
// added.
LineRead readInputThrough(InputFile& file, char delimiter, std::vector<char>& target) {
    for (;;) {
        if (file.begin == file.end && !fillInput(file)) return file.failed ? LineRead::Failed : LineRead::End;
        const unsigned char* from = file.buffer.get() + file.begin;
        std::size_t avail = file.end - file.begin;
        const void* found = std::memchr(from, delimiter, avail);
        std::size_t take = found != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(found) - from) + 1 : avail;
        const auto* bytes = reinterpret_cast<const char*>(from);
        target.insert(target.end(), bytes, bytes + take);
        file.begin += take;
        if (found != nullptr) return LineRead::Line;
    }
}

bool readInputAt(InputFile& file, std::uint64_t offset, void* target, std::size_t size) {
    auto* out = static_cast<unsigned char*>(target);
    std::size_t done = 0;
    while (done < size) {
        const std::uint64_t at = offset + done;
        long n = platform::ops().readAt(file.fd, out + done, size - done, static_cast<long long>(at));
        // Neither an error nor an early end marks the stream as failed, so buffered reading can go
        // on after a false result.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::uint64_t tellInput(const InputFile& file) { return file.bufferAt + file.begin; }

int lastByteRead(const InputFile& file) { return file.begin > 0 ? file.buffer[file.begin - 1] : -1; }

bool seekInput(InputFile& file, std::uint64_t offset) {
    if (offset >= file.bufferAt && offset <= file.bufferAt + file.end) {
        file.begin = static_cast<std::size_t>(offset - file.bufferAt);
        return true;
    }
    long long at = platform::ops().seek(file.fd, static_cast<long long>(offset), platform::SeekFrom::Start);
    if (at < 0) return false;
    file.bufferAt = static_cast<std::uint64_t>(at);
    file.begin = 0;
    file.end = 0;
    file.atEnd = false;
    file.failed = false;
    return true;
}

void attachOutput(OutputFile& file, int fd) {
    // bufferAt starts at 0 wherever the descriptor stands, so tellOutput counts from the attach
    // until a seek gives a real offset. `behind` is cleared too and must be set afterwards.
    file = OutputFile{};
    file.fd = fd;
    file.buffer.reset(new unsigned char[kStreamBufferSize]);
}

bool openOutput(OutputFile& file, const char* path, platform::OpenMode mode) {
    int fd = platform::ops().open(path, mode);
    if (fd < 0) return false;
    attachOutput(file, fd);
    return true;
}

ExitCode writeOutput(OutputFile& file, const void* data, std::size_t size) {
    if (file.failed) return kWriteError;
    const auto* from = static_cast<const unsigned char*>(data);
    while (size > 0) {
        if (file.used == kStreamBufferSize && !drain(file)) return kWriteError;
        std::size_t take = kStreamBufferSize - file.used;
        if (take > size) take = size;
        std::memcpy(file.buffer.get() + file.used, from, take);
        file.used += take;
        from += take;
        size -= take;
    }
    return kSuccess;
}

ExitCode flushOutput(OutputFile& file) { return drain(file) ? kSuccess : kWriteError; }

std::uint64_t tellOutput(const OutputFile& file) { return file.bufferAt + file.used; }

ExitCode seekOutput(OutputFile& file, std::uint64_t offset) {
    // The buffered bytes belong at the old position; after the seek they would land at the new
    // one.
    if (!drain(file)) return kWriteError;
    long long at = platform::ops().seek(file.fd, static_cast<long long>(offset), platform::SeekFrom::Start);
    if (at < 0) return kSeekError;
    file.bufferAt = static_cast<std::uint64_t>(at);
    return kSuccess;
}

ExitCode seekOutputToEnd(OutputFile& file) {
    if (!drain(file)) return kWriteError;
    // The drain comes first so that the end found includes the bytes just written.
    long long at = platform::ops().seek(file.fd, 0, platform::SeekFrom::End);
    if (at < 0) return kSeekError;
    file.bufferAt = static_cast<std::uint64_t>(at);
    return kSuccess;
}

ExitCode rewriteOutput(OutputFile& file, std::uint64_t offset, const void* data, std::size_t size) {
    ExitCode code = seekOutput(file, offset);
    if (code != kSuccess) return code;
    // The new bytes are normally still in the buffer on return, so a failure to write them shows
    // at a later flush, seek or close. To append again, the caller must call seekOutputToEnd.
    return writeOutput(file, data, size);
}

ExitCode closeOutput(OutputFile& file) {
    // A repeated close does nothing and reports the first one's result, which is why a failure is
    // stored in `failed` below.
    if (file.fd < 0) return file.failed ? kWriteError : kSuccess;
    bool ok = drain(file);
    // Runs even when the drain failed, so the descriptor is released; an error from the close
    // itself also counts as a write error.
    if (platform::ops().close(file.fd) != 0) ok = false;
    file.fd = -1;
    if (!ok) file.failed = true;
    return ok ? kSuccess : kWriteError;
}

}  // namespace qev
