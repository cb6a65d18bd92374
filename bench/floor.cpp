// The least a conversion can cost: what any program must do with the same
// bytes, measured beside qev by run_benchmark.py.
//
//   floor OUTPUT OUTPUT_BYTES STDOUT_BYTES INPUT...
//     reads each INPUT in blocks of 1 MiB, sweeps every block for its line
//     ends with memchr, and writes OUTPUT_BYTES bytes to OUTPUT and
//     STDOUT_BYTES bytes to standard output (the sizes of qev's output and
//     running counts), each in step with the input read so far, copied out
//     of the block just read;
//   floor --line TEXT
//     prints TEXT and a line end through the C++ library's standard output,
//     the cost of starting and ending a program linked with that library.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t blockBytes = std::size_t{1} << 20;

volatile std::uint64_t linesSeen = 0;

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t done = ::write(fd, data, size);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

// A file that is to receive `total` bytes in all, in step with the input.
struct Sink {
    int fd;
    std::uint64_t total;
    std::uint64_t written = 0;
};

// Writes what the sink is due once `consumed` of the `inputTotal` input
// bytes are read, copying the bytes out of `block` (over and over when the
// output outgrows the input).
bool keepUp(Sink& sink, std::uint64_t consumed, std::uint64_t inputTotal, std::string_view block,
            std::vector<char>& buffer)
{
    const std::uint64_t due = consumed >= inputTotal
        ? sink.total
        : static_cast<std::uint64_t>(static_cast<unsigned __int128>(sink.total) * consumed / inputTotal);
    while (sink.written < due) {
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(due - sink.written, buffer.size()));
        if (block.empty()) {
            std::memset(buffer.data(), ' ', piece);
        } else {
            for (std::size_t at = 0; at < piece;) {
                const std::size_t part = std::min(piece - at, block.size());
                std::memcpy(buffer.data() + at, block.data(), part);
                at += part;
            }
        }
        if (!writeAll(sink.fd, buffer.data(), piece)) {
            return false;
        }
        sink.written += piece;
    }
    return true;
}

std::uint64_t sweepLines(std::string_view block)
{
    std::uint64_t lines = 0;
    const char* at = block.data();
    const char* const end = at + block.size();
    while (at < end) {
        const void* found = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
        if (found == nullptr) {
            break;
        }
        ++lines;
        at = static_cast<const char*>(found) + 1;
    }
    return lines;
}

int fail(const char* what, const char* name)
{
    std::fprintf(stderr, "floor: %s %s: %s\n", what, name, std::strerror(errno));
    return 1;
}

int copyFloor(int argc, char** argv)
{
    const char* outputName = argv[1];
    Sink output{-1, std::strtoull(argv[2], nullptr, 10)};
    Sink console{1, std::strtoull(argv[3], nullptr, 10)};
    std::uint64_t inputTotal = 0;
    for (int i = 4; i < argc; ++i) {
        struct stat status {};
        if (::stat(argv[i], &status) != 0) {
            return fail("cannot stat", argv[i]);
        }
        inputTotal += static_cast<std::uint64_t>(status.st_size);
    }
    output.fd = ::open(outputName, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (output.fd < 0) {
        return fail("cannot open", outputName);
    }
    std::vector<char> block(blockBytes);
    std::vector<char> out(blockBytes);
    std::uint64_t consumed = 0;
    std::uint64_t lines = 0;
    std::string_view last;
    for (int i = 4; i < argc; ++i) {
        const int fd = ::open(argv[i], O_RDONLY);
        if (fd < 0) {
            return fail("cannot open", argv[i]);
        }
        for (;;) {
            const ssize_t got = ::read(fd, block.data(), block.size());
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return fail("cannot read", argv[i]);
            }
            if (got == 0) {
                break;
            }
            last = std::string_view(block.data(), static_cast<std::size_t>(got));
            lines += sweepLines(last);
            consumed += static_cast<std::uint64_t>(got);
            if (!keepUp(output, consumed, inputTotal, last, out) || !keepUp(console, consumed, inputTotal, last, out)) {
                return fail("cannot write", outputName);
            }
        }
        ::close(fd);
    }
    if (!keepUp(output, inputTotal, inputTotal, last, out) || !keepUp(console, inputTotal, inputTotal, last, out)) {
        return fail("cannot write", outputName);
    }
    linesSeen = lines;
    if (::close(output.fd) != 0) {
        return fail("cannot close", outputName);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string_view(argv[1]) == "--line") {
        std::cout << argv[2] << '\n';
        return 0;
    }
    if (argc < 5) {
        std::fputs("usage: floor OUTPUT OUTPUT_BYTES STDOUT_BYTES INPUT...\n       floor --line TEXT\n", stderr);
        return 2;
    }
    return copyFloor(argc, argv);
}
