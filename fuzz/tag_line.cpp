// One text TAG list line through parseTagLine. The entry's texts must stay
// inside the line buffer (or be one of the reader's own texts) and end there.
// A line of the kind that is parsed where it lies is also parsed so, in a
// buffer of its own length: the entry must be the same, and a line refused
// there must be left as it was.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz_support.h"
#include "formats/text_line.h"
#include "parse/tag_list_reader.h"
#include "system/console.h"

namespace {

bool insideLine(const qev::ListReader& reader, const char* text) {
    const char* begin = reader.lineBuffer;
    const char* end = begin + qev::kLineBufferSize;
    if (text == reader.listJump) return true;
    return text >= begin && text < end && std::memchr(text, 0, static_cast<std::size_t>(end - text)) != nullptr;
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
    qev::Entry entry;
    // As the line reader gives it: at most 1999 bytes, up to and including a LF.
    std::size_t length = size < qev::kLineBufferSize - 1 ? size : qev::kLineBufferSize - 1;
    if (const void* lf = std::memchr(data, '\n', length))
        length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) - data) + 1;
    std::memcpy(reader->lineBuffer, data, length);
    reader->lineBuffer[length] = '\0';

    const qev::EntryStatus result = qev::parseTagLine(*reader, entry).status;
    if (result == qev::EntryStatus::End || result == qev::EntryStatus::Failed) std::abort();
    if (result == qev::EntryStatus::Entry) {
        if (!insideLine(*reader, entry.tagFile) || !insideLine(*reader, entry.keyText) ||
            !insideLine(*reader, entry.locationText))
            std::abort();
        if (entry.locationKind != qev::kLineNumber && entry.locationKind != qev::kFilePointer) std::abort();
    }
    if (qev::fuzz::takenInPlace(data, length)) {
        std::unique_ptr<char[]> line(new char[length]);
        std::memcpy(line.get(), data, length);
        qev::Entry inPlace;
        if (qev::parseTagTextInPlace(line.get(), length, inPlace)) {
            if (result != qev::EntryStatus::Entry) std::abort();
            qev::fuzz::expectSameEntry(inPlace, entry);
            if (!inPlace.lengthsKnown || inPlace.tagFileLength != std::strlen(inPlace.tagFile) ||
                inPlace.keyTextLength != std::strlen(inPlace.keyText))
                std::abort();
        } else if (std::memcmp(line.get(), data, length) != 0) {
            std::abort();
        }
    }
    return 0;
}
