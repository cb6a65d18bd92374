#include "output/output_modes.h"

#include <string>

#include "formats/binary_tag_list.h"
#include "formats/tag_record.h"
#include "formats/work_record.h"
#include "output/entry_writer.h"
#include "output/index_builder.h"

namespace qev {
namespace {

ExitCode writeComment(RunState& state, const SjisText* const* lines, std::size_t count) {
    std::string block;
    for (std::size_t i = 0; i < count; ++i) block.append(sjis(*lines[i])).append("\r\n");
    block += "\r\n";
    return writeOutput(state.output, block.data(), block.size());
}

ExitCode tagListComment(RunState& state) {
    return writeComment(state, text::kTagListComment, std::size(text::kTagListComment));
}

ExitCode indexComment(RunState& state) { return writeComment(state, text::kIndexComment, std::size(text::kIndexComment)); }

// A placeholder; the finished header is written over it at the end.
ExitCode batchHeaderPlaceholder(RunState& state) { return writeOutput(state.output, state.inputHeader, kBatchHeaderSize); }

// The binary index's offset table is written once the lines are in place.
ExitCode nothing(RunState& /*state*/) { return kSuccess; }

ExitCode writeBatchHeader(RunState& state) {
    putBatchMagic(state.outputHeader);
    if (batchRecordCount(state.outputHeader) == 0) return kNoValidData;
    return rewriteOutput(state.output, 0, state.outputHeader, kBatchHeaderSize);
}

ExitCode writeWorkEntry(RunState& state) { return writeWorkRecord(state.workFile, state.entry); }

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
        {.kindName = &text::kIndexKind, .extension = ".BDX", .preamble = nothing, .write = writeWorkEntry,
         .endAnalysis = nullptr, .build = buildBinaryIndex},
    },
};

}  // namespace

const OutputMode& outputMode(bool index, bool binary) { return kOutputModes[index ? 1 : 0][binary ? 1 : 0]; }

}  // namespace qev
