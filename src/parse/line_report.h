// The report of a text list line that breaks the syntax: the line number,
// the message and the start of the line (cut by then at the end of the name
// or key), then the progress line again so the running count goes on.
#ifndef QEV_PARSE_LINE_REPORT_H
#define QEV_PARSE_LINE_REPORT_H

#include "parse/list_reader.h"

namespace qev {

// Reports the refused line with the message of its reason. A broken line of
// a UTF-8 list shows its text as far as it converts, which is what the line
// buffer holds then.
void reportRefusal(const ListReader& reader, Refusal why);

}  // namespace qev

#endif
