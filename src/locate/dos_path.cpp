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

}  // namespace

std::string resolveDosName(const std::string& dosName) {
    std::string path = slashed(dosName);
    if (path.empty() || platform::ops().pathExists(path.c_str()) == 1) return path;

    std::string resolved;
    std::size_t at = 0;
    if (path[0] == '/') {
        resolved = "/";
        at = 1;
    }
    std::vector<std::string> names;
    while (at <= path.size()) {
        std::size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        std::string part = path.substr(at, slash - at);
        at = slash + 1;
        if (part.empty()) continue;
        std::string directory = resolved.empty() ? "." : resolved;
        std::string candidate = resolved.empty() || resolved.back() == '/' ? resolved + part : resolved + "/" + part;
        if (part != "." && part != ".." && platform::ops().pathExists(candidate.c_str()) != 1 &&
            platform::ops().listDirectory(directory.c_str(), &names) == 0) {
            std::sort(names.begin(), names.end());
            const std::string wanted = upperCased(part);
            for (const std::string& name : names) {
                if (name != "." && name != ".." && upperCased(name) == wanted) {
                    candidate = resolved.empty() || resolved.back() == '/' ? resolved + name : resolved + "/" + name;
                    break;
                }
            }
        }
        resolved = candidate;
    }
    return resolved.empty() ? path : resolved;
}

}  // namespace qev
