// The binary index builder. The entries of the analysis phase are in the
// work file; three passes turn them into the binary index:
//  - the hash pass takes every work record once, in file order, with its
//    key (the first word of its text, upper-cased), its hash (six ranges of
//    171 hash values, 10899 entries each) and its index line, which is held
//    in memory as long as the lines fit their room (see index_lines.h): the
//    records whose lines the analysis phase made already are not read;
//  - the sort pass orders the entries by hash, counting the entries of each
//    of the 1024 hashes, so that lines of one hash keep the order of the
//    work file;
//  - the write pass writes the lines group by group behind the room of the
//    offset table, then the table itself. Lines that were not held are made
//    again from their records, a window of them at a time, each window in
//    one sweep of the work file in file order.
#ifndef QEV_OUTPUT_INDEX_BUILDER_H
#define QEV_OUTPUT_INDEX_BUILDER_H

#include <cstddef>
#include <cstdint>

#include "output/entry_writer.h"
#include "output/index_lines.h"
#include "system/exit_code.h"

namespace qev {

// Builds the binary index from the work file (the writer's, open for reading
// too, and left open) into the (empty) output: from the lines the writer
// holds, made as the records were written, and from the records after them,
// read back. Returns 0, 3, 4, 5, 7 or 9.
ExitCode buildBinaryIndex(EntryWriter& writer);

}  // namespace qev

#endif
