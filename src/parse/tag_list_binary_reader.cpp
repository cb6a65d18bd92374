#include "parse/tag_list_binary_reader.h"

#include <cstring>

#include "formats/binary_tag_list.h"
#include "formats/byte_order.h"
#include "locate/location_converter.h"
#include "output/entry_writer.h"

namespace qev {

ExitCode readTagListHeader(RunState& state) {
    unsigned char* header = state.inputHeader;
    if (readInput(state.input, header, kBatchHeaderSize) != static_cast<long>(kBatchHeaderSize)) return kReadError;
    if (!hasBatchMagic(header)) return kBadBatchList;
    auto fileCount = static_cast<std::int16_t>(readU16le(header + kFileCountOffset));
    if (fileCount < 0 || fileCount > static_cast<std::int16_t>(kMaxTagFileSlots)) return kBadBatchList;
    std::size_t at = kTagFileTableOffset;
    for (std::int16_t i = 0; i < fileCount; ++i) {
        const void* nul = at < kBatchHeaderSize ? std::memchr(header + at, 0, kBatchHeaderSize - at) : nullptr;
        if (nul == nullptr) return kBadBatchList;
        std::size_t next = static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - header) + 1 + kTableEntryTrailer;
        if (next > kBatchHeaderSize) return kBadBatchList;
        state.inputNames[i] = static_cast<std::uint16_t>(at);
        at = next;
    }
    return kSuccess;
}

ExitCode readBinaryTagList(RunState& state) {
    ExitCode code = readTagListHeader(state);
    if (code != kSuccess) return code;
    const auto fileCount = static_cast<std::int16_t>(readU16le(state.inputHeader + kFileCountOffset));
    const auto recordCount = static_cast<std::int16_t>(readU16le(state.inputHeader + kRecordCountOffset));
    unsigned char* record = state.recordBuffer;
    Entry& entry = state.entry;
    for (std::int16_t i = 0; i < recordCount; ++i) {
        ++state.currentLine;
        if (readInput(state.input, record, kTagRecordSize) != static_cast<long>(kTagRecordSize)) return kReadError;
        record[kTagRecordSize] = 0;
        auto fileNumber = static_cast<std::int16_t>(readU16le(record + kRecordFileNumberOffset));
        if (fileNumber < 0 || fileNumber > fileCount) return kBadBatchList;

        // The text ends at its first NUL, else after 83 bytes; it is cut at a CR.
        char* text = reinterpret_cast<char*>(record + kRecordTextOffset);
        unsigned char location[4];
        std::memcpy(location, record + kRecordLocationOffset, sizeof location);
        record[kRecordTextOffset + kRecordTextSize] = 0;
        if (char* cr = std::strchr(text, '\r')) *cr = '\0';

        if (fileNumber == 0) {
            std::memcpy(state.listJump, "LIST_JUMP", 10);
            entry.tagFile = state.listJump;
        } else {
            entry.tagFile = reinterpret_cast<char*>(state.inputHeader + state.inputNames[fileNumber - 1]);
        }
        entry.locationKind = kFilePointer;
        entry.locationText = state.oneBlank;
        entry.location = readU32le(location);
        entry.keyText = text;

        code = convertLocation(state);
        if (code != kSuccess && code != kTagFileNotFound) return code;
        code = writeEntry(state);
        if (code != kSuccess) return code;
    }
    return kSuccess;
}

}  // namespace qev
