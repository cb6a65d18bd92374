// The binary index builder. The entries of the analysis phase are in the
// work file; three passes turn them into the binary index:
//  - the hash pass reads every work record, takes its key (the first word of
//    its text, upper-cased) and notes the record's offset, its hash and the
//    length of its index line (six ranges of 171 hash values, 10899 entries
//    each);
//  - the sort pass orders the entries by hash, counting the entries of each
//    of the 1024 hashes (so lines of one hash keep the order of the input),
//    which gives every line its place among the lines written;
//  - the write pass makes the lines in windows of up to 1 MiB of the index,
//    each in one sweep of the work file in file order, and writes them group
//    by group behind the room of the offset table, then the table itself.
#ifndef QEV_OUTPUT_INDEX_BUILDER_H
#define QEV_OUTPUT_INDEX_BUILDER_H

#include <cstdint>
#include <deque>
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
    std::uint64_t offset = 0;      // where the entry's work record starts
    std::uint32_t lineAt = 0;      // where its line starts among the lines written
    std::uint32_t lineLength = 0;  // the length of its line
    std::uint16_t keyLength = 0;   // and of the key the line begins with (at most 65535)
    std::uint16_t hash = 0;
};

struct IndexBuild {
    // In the order of the work file; in pieces, so that growing never holds
    // the entries twice.
    std::deque<HashBucketEntry> entries;
    std::uint32_t fill[kHashBuckets] = {};  // entries of each bucket's range
    std::vector<std::uint32_t> order;       // the entries' numbers in the order of the lines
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
