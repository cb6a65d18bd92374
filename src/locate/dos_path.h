// DOS names of TAG files, as the lists give them, turned into paths here.
//
// Every "\" that is not the trail byte of a double-byte character (0x5C is a
// valid trail byte, as in the katakana SO, 0x83 0x5C) becomes "/". When that
// path exists it is used. Otherwise each component is looked up in its
// directory without regard to ASCII letter case: the exact spelling first,
// then the other matches in byte order. When the rest of the path is found
// nowhere below the spelling chosen, the lookup goes back and tries the next
// one, so DOCS\SUB\PLAN.TXT reaches Docs/sub/Plan.Txt even where a DOCS
// folder without it comes first; the first whole path that exists in that
// order is used, whatever it is (a folder or a FIFO found at the end is not
// a reason to go back). A drive prefix such as "D:" is an ordinary first
// component. The name written to any output stays the name the list gave.
//
// The same lookup serves the UTF-8 spelling of a name, for a collection whose
// Shift-JIS names were written to a disk in UTF-8: there every "\" is a
// separator, and letter case is folded byte by byte, for no byte of a UTF-8
// multi-byte character is ASCII.
#ifndef QEV_LOCATE_DOS_PATH_H
#define QEV_LOCATE_DOS_PATH_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qev {

enum class NameSpelling { ShiftJis, Utf8 };

// The folders that one lookup of a name has listed, by device and inode,
// with their names as the system gave them (none: it could not be listed),
// so that going back, reaching a folder along another path, or looking up
// the other spelling of the same name lists no folder a second time.
struct FoldersListed {
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::optional<std::vector<std::string>>> names;
};

// The path to open for a DOS name. When no spelling of it exists, the path
// that taking the first spelling of each component gives, a component that
// matches nothing written as it is (opening it then fails as it should).
// `found`, when given, tells whether something exists at the path. `listed`,
// when given, holds the folders listed for the same name before and gets
// those listed now. A name that does not begin with "/" is looked up in
// `folder` ("" the current folder), which is taken as it is written and
// begins the path.
std::string resolveDosName(const std::string& dosName, NameSpelling spelling = NameSpelling::ShiftJis,
                           bool* found = nullptr, FoldersListed* listed = nullptr,
                           const std::string& folder = std::string());

}  // namespace qev

#endif
