// The command-line parser, included without the start-up of the standard
// streams.
//
// The parser's headers include <iostream>. Under libstdc++ before GCC 13
// that header puts an object in every unit that includes it, which builds
// the eight standard streams and the classic locale as the program starts:
// about a sixth of the time of a single lookup, which writes to none of
// them. Here that header is passed over and the streams are declared as it
// declares them; startStandardStreams builds them, and is called before the
// parser is set up, so that the parser finds them ready whenever it runs.
// Later libraries build the streams once, as the library itself loads, and
// take the header as it is.
#ifndef QEV_TOOL_COMMAND_PARSER_H
#define QEV_TOOL_COMMAND_PARSER_H

#include <ios>

#if defined(__GLIBCXX__) && defined(_GLIBCXX_RELEASE) && _GLIBCXX_RELEASE < 13 && !defined(_GLIBCXX_IOSTREAM)
#define _GLIBCXX_IOSTREAM 1  // NOLINT(bugprone-reserved-identifier): the guard of libstdc++'s <iostream>
#include <istream>
#include <ostream>
namespace std {
_GLIBCXX_BEGIN_NAMESPACE_VERSION
extern istream cin;
extern ostream cout;
extern ostream cerr;
extern ostream clog;
#ifdef _GLIBCXX_USE_WCHAR_T
extern wistream wcin;
extern wostream wcout;
extern wostream wcerr;
extern wostream wclog;
#endif
_GLIBCXX_END_NAMESPACE_VERSION
}  // namespace std
#endif

#include <CLI/CLI.hpp>

namespace qev::tool {

// Builds the standard streams, once in a run; they are flushed at its end.
inline void startStandardStreams() {
    static const std::ios_base::Init streams;
}

}  // namespace qev::tool

#endif
