#include "tool/tags.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/binary_index.h"
#include "scan/sjis.h"
#include "tool/commands.h"
#include "tool/held_lines.h"
#include "tool/tool_console.h"

namespace qev::tool {
namespace {

// The bytes of a TAG file's line that an Emacs tag carries, at most.
constexpr std::size_t kPatternBytes = 64;

struct Section {
    std::string path;
    std::string body;
};

struct Tags {
    const TagsOptions* options = nullptr;
    bool utf8 = false;  // keys and texts written in UTF-8
    PlaceFinder finder;
    std::string key;  // the current entry's key, kept for its capacity
    // vi: every line, for the sort.
    std::string line;  // the current one, kept for its capacity
    HeldLines held;
    // Emacs: a section for each TAG file, in the order first met.
    std::vector<Section> sections;
    std::unordered_map<const FoundFile*, std::size_t> sectionOf;
    std::uint64_t listJumps = 0;
    std::uint64_t noKey = 0;  // no key, or one that cannot be a tag
};

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool holdsControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return isControl(static_cast<unsigned char>(c)); });
}

// The key of an entry in the character set of the file written; false when
// it has none or it cannot be a tag.
bool makeKey(Tags& tags, const ListItem& item) {
    const char* text = item.entry.keyText;
    const IndexKeySpan span = findIndexKey(text);
    if (span.length == 0) return false;
    tags.key.resize(span.length + 1);
    if (item.index) std::memcpy(tags.key.data(), text + span.start, span.length);
    else copyIndexKey(text, span, tags.key.data());
    tags.key.resize(span.length);
    if (holdsControl(tags.key)) return false;
    // A vi tag that begins with "!" would sort among or before the pseudo tags.
    if (!tags.options->etags && tags.key.front() == '!' && (tags.key.size() == 1 || tags.key[1] <= '_')) return false;
    if (!tags.utf8 || isAsciiText(tags.key)) return true;
    std::string converted;
    if (!sjisToUtf8(tags.key, &converted)) return false;
    tags.key = converted;
    return true;
}

// The first bytes of the line of `place`, up to its first control byte, in
// the character set of the file written, whole characters only.
std::string pattern(Tags& tags, const Place& place) {
    std::string bytes = placeBytes(tags.finder, place, place.lineStart, kPatternBytes);
    std::size_t whole = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        if (isControl(static_cast<unsigned char>(bytes[i]))) break;
        const std::size_t width = isLeadByte(static_cast<unsigned char>(bytes[i])) ? 2 : 1;
        if (i + width > bytes.size()) break;
        i += width;
        whole = i;
    }
    bytes.resize(whole);
    if (!tags.utf8 || isAsciiText(bytes)) return bytes;
    // Cut before the first character that does not convert.
    std::string converted;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t width = isLeadByte(static_cast<unsigned char>(bytes[i])) ? 2 : 1;
        std::string character;
        if (!sjisToUtf8(bytes.substr(i, width), &character)) break;
        converted += character;
        i += width;
    }
    return converted;
}

// A vi tag is held short, as KEY<TAB>PATH<TAB>LINE;<LF>, and written out
// whole: the rest of its line repeats LINE. The short lines sort as the whole
// ones do: the two forms are the same bytes up to the ";", and two tags that
// are the same up to it are the same tag.
void holdViTag(Tags& tags, const Place& place) {
    std::string& line = tags.line;
    line = tags.key;
    line += '\t';
    line += place.file->path;
    line += '\t';
    line += std::to_string(place.line);
    line += ";\n";
    holdLine(tags.held, line);
}

// The whole line of a vi tag held short.
void appendViTag(std::string_view held, std::string* out) {
    held.remove_suffix(2);  // ";" and the line feed
    const std::string_view number = held.substr(held.rfind('\t') + 1);
    *out += held;
    *out += ";\"\tline:";
    *out += number;
    *out += '\n';
}

void holdEmacsTag(Tags& tags, const Place& place) {
    auto known = tags.sectionOf.find(place.file);
    if (known == tags.sectionOf.end()) {
        known = tags.sectionOf.emplace(place.file, tags.sections.size()).first;
        tags.sections.push_back(Section{place.file->path, {}});
    }
    std::string& body = tags.sections[known->second].body;
    body += pattern(tags, place);
    body += '\x7f';
    body += tags.key;
    body += '\x01';
    body += std::to_string(place.line);
    body += ',';
    body += std::to_string(place.lineStart);
    body += '\n';
}

void tagEntry(Tags& tags, const ListItem& item) {
    Entry entry = item.entry;
    Place place;
    switch (findPlace(tags.finder, entry, tags.options->etags, &place)) {
    case PlaceFound::ListJump: ++tags.listJumps; return;
    case PlaceFound::LeftOut: return;
    case PlaceFound::Placed: break;
    }
    if (!makeKey(tags, item) || holdsControl(place.file->path)) {
        ++tags.noKey;
        return;
    }
    if (tags.options->etags) holdEmacsTag(tags, place);
    else holdViTag(tags, place);
}

void writeViTags(Tags& tags) {
    writeOut(std::string("!_TAG_FILE_ENCODING\t") + (tags.utf8 ? "utf-8" : "cp932") +
             "\t//\n"
             "!_TAG_FILE_FORMAT\t2\t/extended format/\n"
             "!_TAG_FILE_SORTED\t1\t/0=unsorted, 1=sorted, 2=foldcase/\n"
             "!_TAG_PROGRAM_NAME\tqevtool\t//\n");
    // Lines that are the same are the same bytes: the order among them is
    // no matter, so the sort need not be stable.
    sortHeldLines(tags.held);
    std::string out;
    for (std::size_t i = 0; i < heldLineCount(tags.held); ++i) {
        appendViTag(heldLine(tags.held, i), &out);
        if (out.size() >= (1u << 16)) {
            writeOut(out);
            out.clear();
        }
    }
    writeOut(out);
}

void writeEmacsTags(const Tags& tags) {
    for (const Section& section : tags.sections)
        writeOut("\f\n" + section.path + "," + std::to_string(section.body.size()) + "\n" + section.body);
}

// The one line that tells the entries left out.
void tellLeftOut(const Tags& tags) {
    const std::uint64_t all = tags.finder.leftOut + tags.listJumps + tags.noKey;
    if (all == 0) return;
    std::string parts;
    auto add = [&parts](const std::string& part) { parts += (parts.empty() ? "" : ", ") + part; };
    if (tags.finder.leftOut > 0)
        add(std::to_string(tags.finder.leftOut) + " TAG file not found (the first: " +
            shownOut(tags.finder.firstLeftOut, Escape::Line) + ")");
    if (tags.listJumps > 0) add(std::to_string(tags.listJumps) + " LIST_JUMP");
    if (tags.noKey > 0) add(std::to_string(tags.noKey) + " without a key that can be a tag");
    writeErr("qevtool: tags: " + std::to_string(all) + (all == 1 ? " entry" : " entries") + " left out: " + parts +
             "\n");
}

}  // namespace

int runTags(const TagsOptions& options) {
    Tags tags;
    tags.options = &options;
    tags.utf8 = textsInUtf8();
    if (!startPlaceFinder(tags.finder, options.lists.base, "tags")) return kStatusTrouble;
    std::uint64_t refused = 0;
    const bool every = walkLists("tags", options.lists, [&](const ListItem& item) { tagEntry(tags, item); }, &refused);
    endPlaceFinder(tags.finder);
    if (options.etags) writeEmacsTags(tags);
    else writeViTags(tags);
    tellLeftOut(tags);
    if (!every) return kStatusTrouble;
    return tags.finder.leftOut + tags.listJumps + tags.noKey + refused > 0 ? kStatusProblems : kStatusClean;
}

}  // namespace qev::tool
