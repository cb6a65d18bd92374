// The analysis phase's one loop: the next entry from the list reader, its
// location converted when the run asks for it, then the entry writer. The
// one rule for an entry whose location cannot be converted (its TAG file
// cannot be found, or its line starts past 4 GiB) is here: it is written
// with its location as the list gave it.
#ifndef QEV_RUN_ANALYSIS_PHASE_H
#define QEV_RUN_ANALYSIS_PHASE_H

#include <cstdint>
#include <string>

#include "formats/entry.h"
#include "locate/conversion_option.h"
#include "locate/location_converter.h"
#include "output/entry_writer.h"
#include "parse/list_reader.h"
#include "system/exit_code.h"

namespace qev {

// The lines the reader refused (ERORR reports, broken lines of a UTF-8 list
// included), and the whole text of the first one refused for its key or its
// location while no entry had been read yet: the line that tells, at the
// end, whether the list is of the other kind.
struct RefusedLines {
    std::uint32_t count = 0;
    bool haveFirst = false;
    std::string first;
};

// One reading of the input: each entry the reader fills goes through the
// location converter (with the run's conversion option) and the writer.
struct AnalysisPhase {
    ListReader& reader;
    Entry& entry;
    ConversionOption conversion;
    LocationState& location;
    EntryWriter& writer;
    RefusedLines& refused;
};

// Reads every entry of the started reader (startListReader), counting the
// lines refused; with the reader's keepLineText set, the first line refused
// before any entry is kept whole (and keepLineText is cleared once an entry
// or such a line has come). Returns 0 at
// the end of the list, the reader's code (4 or 15), or the code of the
// converter or the writer that ends the run.
ExitCode readEntries(AnalysisPhase phase);

}  // namespace qev

#endif
