// The binary index builder. The entries of the analysis phase are in the
// work file; three passes turn them into the binary index:
//  - the hash pass reads every work record, takes its key (the first word of
//    its text, upper-cased) and notes (hash, record offset) in the bucket of
//    the hash's range (six buckets of 171 hash values, 10899 entries each);
//  - the sort pass orders each bucket by hash (stable, so lines of one hash
//    keep the order of the input);
//  - the write pass reads each record again and writes its index line, group
//    by group, behind the room of the offset table, then the table itself.
//    A bucket's lines are formatted first in one sweep of the work file in
//    file order (up to 1 MiB of them; a larger bucket fetches each record
//    where it stands), so the work file is not read record by record at
//    random.
#ifndef QEV_OUTPUT_INDEX_BUILDER_H
#define QEV_OUTPUT_INDEX_BUILDER_H

#include <cstdint>
#include <vector>

#include "formats/binary_index.h"
#include "formats/index_hash_table.h"
#include "formats/entry.h"
#include "output/entry_writer.h"
#include "system/exit_code.h"

namespace qev {

inline constexpr std::size_t kHashBuckets = 6;
inline constexpr std::uint16_t kHashesPerBucket = 171;
// The 10900th entry of one bucket ends the build.
inline constexpr std::uint32_t kBucketCapacity = 10899;

struct HashBucketEntry {
    std::uint64_t offset = 0;  // where the entry's work record starts
    std::uint32_t length = 0;  // and how long it is
    std::uint16_t hash = 0;
};

struct IndexBuild {
    std::vector<HashBucketEntry> buckets[kHashBuckets];
    std::uint32_t hashedCount = 0;
    InputFile work;
    std::vector<char> record;
    IndexHashTable table;
};

// Builds the binary index from the work file (the writer's, open for reading
// too; read from its start and left open) into the (empty) output, with
// `entry` set from each work record in turn. Returns 0, 3, 4, 5, 7 or 9.
ExitCode buildBinaryIndex(EntryWriter& writer, Entry& entry);

// Sets `entry` from the work record in `record` and gives its key, cut in
// place: the first word of its text, upper-cased; empty when the text has
// none. `mark` receives the record's location mark.
char* takeIndexKey(std::vector<char>& record, Entry& entry, unsigned char* mark);

}  // namespace qev

#endif
