// The work file: every record of a fuzzed work file read and decoded, then
// the same file turned into a binary index by buildBinaryIndex.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "formats/binary_index.h"
#include "formats/byte_order.h"
#include "formats/work_record.h"
#include "fuzz_support.h"
#include "output/index_builder.h"
#include "run/run_state.h"

namespace {

constexpr const char* kWorkName = "QEV#FUZZ";

// The closing NUL must lie inside the record too, or reading the text as a string would run past
// the buffer.
bool insideRecord(const std::vector<char>& buffer, const char* text) {
    const char* begin = buffer.data();
    const char* end = begin + buffer.size();
    return text >= begin && text < end && std::memchr(text, 0, static_cast<std::size_t>(end - text)) != nullptr;
}

void readEveryRecord(const std::uint8_t* data, std::size_t size) {
    int fd = qev::fuzz::memoryFile(data, size);
    qev::InputFile work;
    qev::attachInput(work, fd, 4096);
    std::vector<char> buffer;
    // Starting from 0 makes the first record prove progress as well. With empty input no record
    // can pass both position checks below, so End must come at once.
    std::uint64_t previous = 0;
    for (;;) {
        qev::LineRead read = qev::readWorkRecord(work, buffer);
        if (read == qev::LineRead::End) break;
        if (read != qev::LineRead::Line) std::abort();
        // Every record moves the position on; none reaches past the file.
        std::uint64_t at = qev::tellInput(work);
        // A record that left the position unchanged could be read again without end.
        if (at <= previous) std::abort();
        if (at > size) std::abort();
        previous = at;
        qev::Entry entry;
        unsigned char mark = qev::decodeWorkRecord(buffer, entry);
        (void)mark;
        if (!insideRecord(buffer, entry.tagFile) || !insideRecord(buffer, entry.keyText)) std::abort();
    }
    ::close(fd);
}

void buildIndex(const std::uint8_t* data, std::size_t size) {
    // The builder gets the work file both by name and as an open descriptor, so it must exist on
    // disk and not only in memory.
    qev::fuzz::writeWholeFile(kWorkName, data, size);
    auto state = std::make_unique<qev::RunState>();
    qev::RunMode& mode = state->mode;
    // Set by hand, as no command line is parsed here; the writer's flags below must describe the
    // same binary index output.
    mode.inputKind = qev::TagList;
    mode.outputFormat = qev::Binary;
    mode.outputKind = qev::IndexList;
    state->writer.modeFlags = qev::kOutputBinary | qev::kOutputIndex;
    state->writer.workFileName = kWorkName;
    int work = ::open(kWorkName, O_RDWR | O_CLOEXEC);
    if (work < 0) std::abort();
    qev::attachOutput(state->writer.workFile, work);
    int out = qev::fuzz::memoryOutput();
    qev::attachOutput(state->writer.output, out);

    qev::ExitCode code = qev::buildBinaryIndex(state->writer);
    // Fuzzed bytes may well hold no usable record or too much data, so these results are accepted;
    // any other code is a finding.
    switch (code) {
    case qev::kSuccess:
    case qev::kNoValidData:
    case qev::kTooMuchIndexData: break;
    default: std::abort();
    }
    // Bytes still in the output buffer would be missing from the file that is read back below.
    if (qev::flushOutput(state->writer.output) != qev::kSuccess) std::abort();
    if (code == qev::kSuccess) {
        // The finished index: slot 0 is 0 and the length slot holds the
        // file's length.
        unsigned char table[qev::kIndexTableSize];
        // pread takes its own offset, so the position the builder left does not matter.
        if (::pread(out, table, sizeof table, 0) != static_cast<ssize_t>(sizeof table)) std::abort();
        off_t length = ::lseek(out, 0, SEEK_END);
        if (qev::readU32le(table) != 0) std::abort();
        // Slots are 4 bytes wide and little-endian, so a file of 5000 bytes must hold 5000 there.
        if (qev::readU32le(table + qev::kLengthSlot * 4) != static_cast<std::uint32_t>(length)) std::abort();
    }
    ::close(out);
    if (qev::closeOutput(state->writer.workFile) != qev::kSuccess) std::abort();
    ::unlink(kWorkName);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Enters the scratch directory, which the relative name of the work file relies on.
    qev::fuzz::setUpFileTarget(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    readEveryRecord(data, size);
    buildIndex(data, size);
    return 0;
}
