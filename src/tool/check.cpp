// check: every rule that a list QEV writes obeys, every form qev refuses or
// cannot read back, and with --files the TAG files the list points into.
// One line per problem, FILE:WHERE: message, then a summary line. WHERE is
// the line of a text list, the record of a binary TAG list (0 for its
// header) and the byte offset of a binary index. Each list is read once,
// in one pass, whatever its size; the TAG files that cannot be used are
// told after the rest of their list.
#include "tool/check.h"

#include <algorithm>

#include "locate/tag_file.h"
#include "system/console.h"
#include "tool/entry_text.h"
#include "tool/tool_console.h"

namespace qev::tool {

Problem problemAt(std::uint64_t where, const char* rule, std::string message) {
    Problem found;
    found.where = where;
    found.rule = rule;
    found.before = std::move(message);
    return found;
}

Problem problemNaming(std::uint64_t where, const char* rule, std::string before, const std::string& text,
                      std::string after) {
    Problem found = problemAt(where, rule, std::move(before));
    found.quoted = text;
    found.after = std::move(after);
    return found;
}

namespace {

nlohmann::json valueJson(const Problem& found) {
    if (found.number) return *found.number;
    if (found.valueText) return jsonText(*found.valueText);
    return nullptr;
}

}  // namespace

void report(Report& report, const Problem& found) {
    ++report.problems;
    const ListFile& list = *report.list;
    if (report.options->json) {
        std::string message = found.before;
        if (found.quoted) message += "\"" + shownUtf8(*found.quoted) + "\"" + found.after;
        if (found.second) message += shownUtf8(*found.second) + found.afterSecond;
        writeJsonLine(nlohmann::json{{"type", "problem"},
                                     {"file", jsonName(list.path)},
                                     {"form", listFormKey(list.form)},
                                     {"where", whereJson(list.form, found.where)},
                                     {"rule", found.rule},
                                     {"message", message},
                                     {"tagFile", found.tagFile ? jsonText(*found.tagFile) : nlohmann::json(nullptr)},
                                     {"value", valueJson(found)},
                                     {"entries", found.entries ? nlohmann::json(*found.entries) : nullptr},
                                     {"hint", found.hint != nullptr ? nlohmann::json(found.hint) : nullptr}});
        return;
    }
    std::string line = list.path + ":" + std::to_string(found.where) + ": " + found.before;
    if (found.quoted) line += "\"" + shownOut(*found.quoted, Escape::Line) + "\"" + found.after;
    if (found.second) line += shownOut(*found.second, Escape::Line) + found.afterSecond;
    if (found.hint != nullptr) line += std::string("; ") + found.hint;
    writeOut(line + "\n");
}

namespace {

// Returns false when the file could not be read.
bool checkFile(Checker& checker, const std::string& path) {
    std::string reason;
    ListFile list;
    if (!openList(list, path, &reason)) {
        reportTrouble(path, reason);
        return false;
    }
    list.reader->lines.utf8 = checker.report.options->utf8;
    if (!startList(list, checker.report.options->kind, &reason)) {
        closeList(list);
        reportTrouble(path, reason);
        return false;
    }
    checker.report.list = &list;
    bool ok = true;
    switch (list.form) {
    case ListForm::TextTagList:
    case ListForm::TextIndex: checkTextList(checker, list, &reason, &ok); break;
    case ListForm::BinaryTagList: checkBatchList(checker, list); break;
    case ListForm::BinaryIndex: checkBinaryIndex(checker, list); break;
    }
    if (ok && list.input().failed) {
        ok = false;
        reason = "cannot be read";
    }
    if (ok) tellUnusableFiles(checker);
    closeList(list);
    checker.report.list = nullptr;
    if (!ok) reportTrouble(path, reason);
    return ok;
}

}  // namespace

void reportTrouble(const std::string& path, const std::string& reason) {
    writeErr("qevtool: " + path + ": " + reason + "\n");
}

int runCheck(const CheckOptions& options) {
    // The TAG files are measured without the converter's measuring text.
    setQuiet(true);
    setTagFileFolder(options.base);
    TagFiles files;
    std::uint64_t problems = 0;
    std::size_t unreadable = 0;
    if (std::count(options.files.begin(), options.files.end(), "-") > 1) {
        writeErr("qevtool: check: standard input can be read only once\n");
        return kStatusTrouble;
    }
    for (const std::string& path : options.files) {
        Checker checker;
        checker.report.options = &options;
        checker.files = options.references ? &files : nullptr;
        if (!checkFile(checker, path)) ++unreadable;
        problems += checker.report.problems;
    }
    if (options.json) {
        writeJsonLine(nlohmann::json{{"type", "summary"},
                                     {"files", options.files.size()},
                                     {"problems", problems},
                                     {"unreadable", unreadable}});
    } else {
        std::string line = std::to_string(options.files.size()) + (options.files.size() == 1 ? " file" : " files") +
                           " checked, " + std::to_string(problems) + (problems == 1 ? " problem" : " problems");
        if (unreadable > 0) line += ", " + std::to_string(unreadable) + " could not be read";
        writeOut(line + "\n");
    }
    if (unreadable > 0) return kStatusTrouble;
    return problems > 0 ? kStatusProblems : kStatusClean;
}

}  // namespace qev::tool
