// One text index line through parseIndexLine. The TAG file name must stay
// inside the line buffer and the entry's text inside the index text. A line
// of the kind that is parsed where it lies is also parsed so, in a buffer of
// its own length: the entry must be the same, and a line refused there must
// be left as it was.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz_support.h"
#include "formats/text_line.h"
#include "parse/index_list_reader.h"
#include "system/console.h"

namespace {

// The start must lie in the buffer before memchr may run, since the count of bytes left would wrap
// for a text past the end. memchr then demands a NUL before the buffer ends.
bool insideBuffer(const char* text, const char* begin, std::size_t size) {
    return text >= begin && text < begin + size &&
           std::memchr(text, 0, static_cast<std::size_t>(begin + size - text)) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qev::fuzz::quietConsole();
    qev::fuzz::confineToCurrentDirectory();
    qev::startConsole();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto reader = std::make_unique<qev::ListReader>();
    reader->kind = qev::IndexList;
    qev::Entry entry;
    std::size_t length = size < qev::kLineBufferSize - 1 ? size : qev::kLineBufferSize - 1;
    if (const void* lf = std::memchr(data, '\n', length))
        length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) - data) + 1;
    std::memcpy(reader->lineBuffer, data, length);
    reader->lineBuffer[length] = '\0';

    const qev::EntryStatus result = qev::parseIndexLine(*reader, entry).status;
    if (result == qev::EntryStatus::End || result == qev::EntryStatus::Failed) std::abort();
    if (result == qev::EntryStatus::Entry) {
        if (!insideBuffer(entry.tagFile, reader->lineBuffer, qev::kLineBufferSize)) std::abort();
        const char* text = reader->indexText;
        if (entry.keyText != text || !insideBuffer(entry.keyText, text, qev::kIndexTextSize))
            std::abort();
        if (!insideBuffer(entry.locationText, reader->lineBuffer, qev::kLineBufferSize))
            std::abort();
    }
    if (qev::fuzz::takenInPlace(data, length)) {
        std::unique_ptr<char[]> line(new char[length]);
        std::memcpy(line.get(), data, length);
        auto text = std::make_unique<char[]>(qev::kIndexTextSize);
        qev::Entry inPlace;
        if (qev::parseIndexTextInPlace(line.get(), length, text.get(), inPlace)) {
            if (result != qev::EntryStatus::Entry) std::abort();
            qev::fuzz::expectSameEntry(inPlace, entry);
        } else if (std::memcmp(line.get(), data, length) != 0) {
            std::abort();
        }
    }
    return 0;
}
