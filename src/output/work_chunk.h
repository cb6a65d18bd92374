// The work-record form of a text chunk: the entries of a chunk's plain lines
// made into the work file's records, byte for byte as the entry writer
// stores them one at a time, and for a binary index also into the index
// line of each, to be held in the work file's order as the chunks are put
// into the work file.
#ifndef QEV_OUTPUT_WORK_CHUNK_H
#define QEV_OUTPUT_WORK_CHUNK_H

#include "formats/entry.h"
#include "output/text_chunk.h"

namespace qev {

// Puts the entry's work record at the chunk's output end and, when the form
// asks for them, its index line among the chunk's lines; false (nothing
// put) when the chunk has no room for its record. Cuts the entry's tagFile at
// its first CR, as the record keeps it.
bool putWorkEntry(TextChunk& chunk, const TextChunkForm& form, Entry& entry);

}  // namespace qev

#endif
