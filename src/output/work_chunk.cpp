/*
 * Appends entries to a chunk as work records, measuring each first so that a refusal leaves the
 * chunk as it was.
 */
#include "output/work_chunk.h"

#include "formats/work_record.h"

namespace qev {

bool putWorkEntry(TextChunk& chunk, const TextChunkForm& form, Entry& entry) {
    const WorkRecordParts parts = measureWorkRecord(entry);
    if (parts.size > TextChunk::kOutputRoom - chunk.outputSize) return false;
    // Added before outputSize grows, so the offset given is this record's start.
    if (form.indexLines) chunk.indexLines.add(entry, chunk.outputSize);
    auto* out = reinterpret_cast<unsigned char*>(chunk.output.get() + chunk.outputSize);
    chunk.outputSize += static_cast<std::size_t>(putWorkRecord(out, entry, parts) - out);
    return true;
}

}  // namespace qev
