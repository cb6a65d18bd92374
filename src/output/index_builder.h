// The binary index builder. The entries of the analysis phase are in the
// work file; three passes turn them into the binary index:
//  - the hash pass reads every work record once, in file order, takes its
//    key (the first word of its text, upper-cased), its hash (six ranges of
//    171 hash values, 10899 entries each) and makes its index line, which is
//    held in memory as long as the lines fit their room;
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

#include "formats/entry.h"
#include "output/entry_writer.h"
#include "system/exit_code.h"

namespace qev {

inline constexpr std::size_t kHashBuckets = 6;
inline constexpr std::uint16_t kHashesPerBucket = 171;
// The 10900th entry of one bucket ends the build.
inline constexpr std::uint32_t kBucketCapacity = 10899;

// The memory of the lines: those that fit in `heldLineBytes` (in the order
// of the work file) are made in the hash pass and held until they are
// written; the others are made in the write pass, `windowBytes` of them at a
// time. Any limits give the same index and the same console.
struct IndexBuildLimits {
    std::size_t heldLineBytes = 9u << 18;  // 2.25 MiB
    std::size_t windowBytes = 1u << 19;    // 512 KiB
};

// Builds the binary index from the work file (the writer's, open for reading
// too; read from its start and left open) into the (empty) output. The
// entry is not needed: the lines are made from the work records themselves.
// Returns 0, 3, 4, 5, 7 or 9.
ExitCode buildBinaryIndex(EntryWriter& writer, Entry& entry);
ExitCode buildBinaryIndex(EntryWriter& writer, const IndexBuildLimits& limits);

}  // namespace qev

#endif
