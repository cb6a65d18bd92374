#include "locate/dos_path.h"

#include <algorithm>
#include <vector>

#include "scan/sjis.h"
#include "system/platform.h"

namespace qev {
namespace {

std::string slashed(const std::string& dosName) {
    std::string path = dosName;
    for (std::size_t i = 0; i < path.size(); ++i) {
        auto c = static_cast<unsigned char>(path[i]);
        if (isLeadByte(c) && i + 1 < path.size()) ++i;
        else if (c == '\\') path[i] = '/';
    }
    return path;
}

std::string upperCased(std::string text) {
    toUpperSjis(text.data());
    return text;
}

std::string joined(const std::string& directory, const std::string& name) {
    return directory.empty() || directory.back() == '/' ? directory + name : directory + "/" + name;
}

// The path of `part` under `resolved` (empty: the current directory): as it
// is written when something has that name, else the first name of the
// directory, in byte order, that matches it without regard to case, else as
// written. `names` is kept for its capacity.
std::string resolvePart(const std::string& resolved, const std::string& part, std::vector<std::string>& names) {
    std::string candidate = joined(resolved, part);
    if (part == "." || part == ".." || platform::ops().pathExists(candidate.c_str()) == 1) return candidate;
    const std::string directory = resolved.empty() ? "." : resolved;
    if (platform::ops().listDirectory(directory.c_str(), &names) != 0) return candidate;
    std::sort(names.begin(), names.end());
    const std::string wanted = upperCased(part);
    for (const std::string& name : names)
        if (name != "." && name != ".." && upperCased(name) == wanted) return joined(resolved, name);
    return candidate;
}

}  // namespace

std::string resolveDosName(const std::string& dosName) {
    std::string path = slashed(dosName);
    if (path.empty() || platform::ops().pathExists(path.c_str()) == 1) return path;

    std::string resolved;
    std::size_t at = 0;
    if (path[0] == '/') {
        resolved.push_back('/');
        at = 1;
    }
    std::vector<std::string> names;
    while (at <= path.size()) {
        std::size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        std::string part = path.substr(at, slash - at);
        at = slash + 1;
        if (part.empty()) continue;
        resolved = resolvePart(resolved, part, names);
    }
    return resolved.empty() ? path : resolved;
}

}  // namespace qev
