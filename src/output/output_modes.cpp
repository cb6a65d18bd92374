#include "output/output_modes.h"

#include <string>

#include "formats/binary_tag_list.h"
#include "formats/tag_record.h"
#include "formats/work_record.h"
#include "output/entry_writer.h"
#include "output/index_builder.h"

namespace qev {
namespace {

ExitCode writeComment(EntryWriter& writer, const SjisText* const* lines, std::size_t count) {
    std::string block;
    for (std::size_t i = 0; i < count; ++i) block.append(sjis(*lines[i])).append("\r\n");
    block += "\r\n";
    return writeOutput(writer.output, block.data(), block.size());
}

ExitCode tagListComment(EntryWriter& writer) {
    return writeComment(writer, text::kTagListComment, std::size(text::kTagListComment));
}

ExitCode indexComment(EntryWriter& writer) {
    return writeComment(writer, text::kIndexComment, std::size(text::kIndexComment));
}

// A placeholder of zero bytes; the finished header is written over it at
// the end.
ExitCode batchHeaderPlaceholder(EntryWriter& writer) {
    static const unsigned char kBlankHeader[kBatchHeaderSize] = {};
    return writeOutput(writer.output, kBlankHeader, kBatchHeaderSize);
}

// The binary index's offset table is written once the lines are in place;
// the lines of its entries are made as they go into the work file.
ExitCode startIndexBuild(EntryWriter& writer) {
    writer.indexLines = startIndexLines(true);
    return kSuccess;
}

ExitCode writeBatchHeader(EntryWriter& writer) {
    putBatchMagic(writer.outputHeader);
    if (batchRecordCount(writer.outputHeader) == 0) return kNoValidData;
    return rewriteOutput(writer.output, 0, writer.outputHeader, kBatchHeaderSize);
}

// By index, then binary.
const OutputMode kOutputModes[2][2] = {
    {
        {.kindName = &text::kTagKind, .extension = ".TXT", .preamble = tagListComment, .write = writeTextTagLine,
         .endAnalysis = nullptr, .build = nullptr},
        {.kindName = &text::kBatchListKind, .extension = ".KGL", .preamble = batchHeaderPlaceholder,
         .write = writeTagRecord, .endAnalysis = writeBatchHeader, .build = nullptr},
    },
    {
        {.kindName = &text::kIndexKind, .extension = ".TXT", .preamble = indexComment, .write = writeTextIndexLine,
         .endAnalysis = nullptr, .build = nullptr},
        {.kindName = &text::kIndexKind, .extension = ".BDX", .preamble = startIndexBuild, .write = writeWorkEntry,
         .endAnalysis = nullptr, .build = buildBinaryIndex},
    },
};

}  // namespace

const OutputMode& outputMode(bool index, bool binary) { return kOutputModes[index ? 1 : 0][binary ? 1 : 0]; }

}  // namespace qev
