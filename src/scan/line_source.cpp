#include "scan/line_source.h"

#include <cstring>

#include "scan/line_reader.h"
#include "scan/utf8.h"

namespace qev {
namespace {

// Reads the next whole line of a UTF-8 list and holds its Shift-JIS form.
// End at the end of the file; Line with `broken` set for a broken line, whose
// text as far as it converts is then in `buffer`.
LineRead holdNextLine(InputFile& input, LineSource& source, char* buffer) {
    if (source.converter == nullptr) {
        source.converter.reset(platform::openTextConverter("UTF-8", "CP932"));
        if (source.converter == nullptr) return LineRead::Failed;
    }
    source.utf8Line.clear();
    source.lineStart = tellInput(input);
    LineRead read = readInputThrough(input, '\n', source.utf8Line);
    if (read == LineRead::Failed) return read;
    std::string_view line(source.utf8Line.data(), source.utf8Line.size());
    if (!source.started) {
        source.started = true;
        if (startsWithUtf8Bom(reinterpret_cast<const unsigned char*>(line.data()), line.size()))
            line.remove_prefix(kUtf8Bom.size());
    }
    if (line.empty()) return LineRead::End;
    const bool converted = platform::convertExactly(source.converter.get(), line, &source.sjisLine);
    if (converted) {
        holdInput(source.held, source.sjisLine.data(), source.sjisLine.size());
        return LineRead::Line;
    }
    // A broken line: what converted, for the report; nothing of it is cut into lines.
    const std::size_t shown = source.sjisLine.size() < kLineLimit ? source.sjisLine.size() : kLineLimit;
    std::memcpy(buffer, source.sjisLine.data(), shown);
    buffer[shown] = '\0';
    source.broken = true;
    return LineRead::Line;
}

}  // namespace

LineRead readSourceLine(InputFile& input, LineSource& source, char* buffer) {
    source.broken = false;
    if (!source.utf8) return readLine(input, buffer);
    for (;;) {
        // An End from the held bytes while some are left is the end of the
        // input: a Ctrl-Z at a line start, or NUL bytes that end the file's
        // last line.
        if (source.held.begin < source.held.end) return readLine(source.held, buffer);
        LineRead read = holdNextLine(input, source, buffer);
        if (read != LineRead::Line || source.broken) return read;
    }
}

}  // namespace qev
