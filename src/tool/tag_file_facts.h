// What check --files needs to know of a TAG file: whether it exists as a
// regular file, where its lines begin (counted as the location converter
// counts them: a line is at most 1999 bytes up to a LF), its size and the
// packed time of day of its last write. The name is resolved as the
// converter resolves it: %NAME% references expanded, upper-cased when at
// most 60 bytes long, then looked up as a DOS name.
#ifndef QEV_TOOL_TAG_FILE_FACTS_H
#define QEV_TOOL_TAG_FILE_FACTS_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qev::tool {

enum class TagFileState { Regular, Missing, NotRegular, Unreadable };

struct TagFileFacts {
    TagFileState state = TagFileState::Missing;
    std::vector<std::uint64_t> lineStarts;  // one per line
    std::uint64_t size = 0;
    std::uint16_t dosTime = 0;
};

// Facts of the files named so far, by resolved path.
struct TagFileFactsCache {
    std::map<std::string, TagFileFacts> byPath;
};

const TagFileFacts& tagFileFacts(TagFileFactsCache& cache, const char* tagFile);

// The problem with a location in the file, or "" when it is sound. A line
// number must be at most the file's line count; a file pointer must lie
// inside the file at the start of a line.
std::string locationProblem(const TagFileFacts& facts, bool pointer, std::uint32_t location);

}  // namespace qev::tool

#endif
