// The conversion of a text list into a text output spread over threads.
// The same pipeline stores the entries of a text list in the work file (for a
// binary index, whose lines it holds as well, or with -D): the chunks are
// then made into work records, and the work file is the output written.
//
// This thread reads the list in blocks and cuts them at line ends into
// chunks; worker threads convert the chunks' plain lines
// (output/text_chunk.h) and make their running counts, each from the count
// the chunk before it ends with; then, in the chunks' order, each chunk's
// lines go into the output's 64 KiB pieces and its counts after the others,
// put there by the worker that finds the chunk's turn come (its own, or the
// one that committed the chunk before it); one thread writes the pieces to
// the output and another the counts to standard output. The output is written in the pieces, and each count
// appears, exactly as the entry writer writes them one entry at a time: a
// count reaches standard output only once every piece before the one its
// entry completes has been written, so a failed write of the output leaves
// standard output with the counts of the entries before the one whose write
// failed.
//
// With a conversion of the locations (-P, -L), the workers make each line
// with its location as listed; the thread that commits a chunk converts
// them in the entries' order (output/chunk_locations.h), and what the
// console writes meanwhile (the measuring of a TAG file) goes into the runs
// of counts between the counts of the entries before and after, shown once
// the pieces before that entry's line are written, as one entry at a time
// shows it. The files are measured ahead on a thread of their own where
// that changes nothing that shows.
//
// The first line that is no plain line ends the run of the pipeline: the
// bytes read ahead are given back to the list's input, and the list reader
// goes on from that line with its number.
#ifndef QEV_RUN_TEXT_PIPELINE_H
#define QEV_RUN_TEXT_PIPELINE_H

#include <cstdint>
#include <memory>

#include "locate/location_converter.h"
#include "output/entry_writer.h"
#include "output/text_chunk.h"
#include "parse/list_reader.h"
#include "run/output_emptying.h"
#include "system/exit_code.h"
#include "system/platform.h"

namespace qev {

class TextPipeline {
public:
    // Starts `workers` conversion threads and the two writing threads, and
    // with a conversion of the locations the thread that measures TAG files
    // ahead (run/measuring_ahead.h), which leaves `output`, the run's
    // output, alone. With `emptying`, nothing is written (to the output, the
    // work file or standard output) before the output is emptied, and
    // nothing at all when that fails. Throws std::system_error, with no
    // thread left running, when the system gives not all of them.
    TextPipeline(const TextChunkForm& form, unsigned workers, const platform::FileIdentity& output,
                 OutputEmptying* emptying = nullptr);
    ~TextPipeline();
    TextPipeline(const TextPipeline&) = delete;
    TextPipeline& operator=(const TextPipeline&) = delete;

    // Converts the list from the reader's position (at the start of a line,
    // the line reader's state clear) until its end or the first line that
    // is no plain line, writing the entries and their counts, and leaves the
    // reader at that line. The locations are converted through `location`
    // when the form asks for it. Returns 0, 9 when a write of the output
    // fails, 4 when a TAG file cannot be read, or kOpenFailed when the
    // output could not be emptied.
    ExitCode run(ListReader& reader, EntryWriter& writer, LocationState& location);

    // Lets the threads go once the last run is over, and the memory of the
    // chunks with them, without waiting for them: the destructor does.
    void release();

    // The TAG files measured ahead, for the conversion of the locations
    // while the pipeline lives, by its threads and by the list reader; null
    // without a conversion.
    TablesAhead* tablesAhead();

    struct Shared;

private:
    std::unique_ptr<Shared> shared_;
};

// How runs use the pipeline; a test may change it. `workers`: the conversion
// threads, 0 for none (the entries are then read one by one). After a line
// that ends a run of the pipeline, the list reader reads on for
// `readerStretch` bytes before the pipeline takes up the list again, twice as
// far after each next such line.
struct TextPipelineSettings {
    unsigned workers = 0;
    std::uint64_t readerStretch = 0;
};
TextPipelineSettings& textPipelineSettings();

}  // namespace qev

#endif
