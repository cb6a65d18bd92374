/*
 * Measures a TAG file once and judges entry locations against the result. tagFileFacts resolves a
 * name to a path and measures it only when the cache holds no facts for that path. locationProblem
 * then compares a line number or file pointer with those facts, without looking at their state.
 */
#include "tool/tag_file_facts.h"

#include <algorithm>

#include "locate/tag_file.h"
#include "run/run_state.h"
#include "scan/environment.h"
#include "scan/line_reader.h"
#include "scan/sjis.h"
#include "system/file_stream.h"
#include "system/platform.h"

namespace qev::tool {
namespace {

void measure(const std::string& path, TagFileFacts& facts) {
    platform::FileIdentity identity;
    if (platform::ops().identifyPath(path.c_str(), &identity) != 0) return;
    if (!identity.regular) {
        facts.state = TagFileState::NotRegular;
        return;
    }
    InputFile file;
    // Set before the open, so that a failed open, time query or line read leaves this state.
    facts.state = TagFileState::Unreadable;
    if (!openInput(file, path.c_str())) return;
    bool ok = platform::ops().dosTime(file.fd, &facts.dosTime) == 0;
    for (;;) {
        std::uint64_t start = tellInput(file);
        std::size_t count = 0;
        LineRead read = readInputLine(file, nullptr, kLineBufferSize - 1, &count);
        if (read == LineRead::Failed) ok = false;
        if (read != LineRead::Line) break;
        facts.lineStarts.push_back(start);
    }
    facts.size = tellInput(file);
    closeInput(file);
    if (ok) facts.state = TagFileState::Regular;
}

}  // namespace

const TagFileFacts& tagFileFacts(TagFileFactsCache& cache, const char* tagFile) {
    std::string name;
    expandEnvironment(name, tagFile);
    if (name.size() <= kMaxCachedName) toUpperSjis(name.data());
    std::string path = findTagFile(name);
    auto found = cache.byPath.find(path);
    if (found != cache.byPath.end()) return found->second;
    // A missing file is cached too; map references stay valid as later files are added.
    TagFileFacts& facts = cache.byPath[path];
    measure(path, facts);
    return facts;
}

std::string locationProblem(const TagFileFacts& facts, bool pointer, std::uint32_t location) {
    if (!pointer) {
        if (location <= facts.lineStarts.size()) return "";
        return "line " + std::to_string(location) + " is past the end of the file (" +
               std::to_string(facts.lineStarts.size()) + " lines)";
    }
    if (location >= facts.size)
        return "file pointer " + std::to_string(location) + " is past the end of the file (" +
               std::to_string(facts.size) + " bytes)";
    // The search needs the ascending order in which measure adds the starts. Lines of 3 and 2
    // bytes give starts 0 and 3: pointer 3 is sound, 1 is inside a line.
    if (!std::binary_search(facts.lineStarts.begin(), facts.lineStarts.end(), location))
        return "file pointer " + std::to_string(location) + " is inside a line, not at its start";
    return "";
}

}  // namespace qev::tool
