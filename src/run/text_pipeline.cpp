#include "run/text_pipeline.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "output/chunk_locations.h"
#include "run/measuring_ahead.h"
#include "scan/line_reader.h"
#include "system/console.h"
#include "system/file_stream.h"
#include "system/platform.h"
#include "system/thread.h"
#include "system/work_queue.h"

namespace qev {
namespace {

// The pieces of the output handed to its writing thread, beside the one
// being filled, and the runs of counts waiting for standard output.
constexpr std::size_t kPiecesAhead = 4;
constexpr std::size_t kSegmentsAhead = 3;
// Fewer for the work file, whose chunks hold index lines too: its pieces are
// written as fast as they come.
constexpr std::size_t kWorkPiecesAhead = 2;
constexpr std::size_t kWorkSegmentsAhead = 2;
// More with a conversion of the locations, whose commits, one chunk after
// another, would otherwise wait for standard output to take the counts and
// the measuring texts; their memory has the room of the TAG files' tables.
constexpr std::size_t kLocatedSegmentsAhead = 7;
constexpr std::size_t kSegmentRoom = 65536;
// The work file's chunks read half as much of the list at a time: they keep
// index lines beside their records, and so more of them fit in the memory,
// for more threads.
constexpr std::size_t kWorkChunkBytes = 32768;
// The threads that a run starts at most, the two writing threads included.
constexpr unsigned kMaxThreads = 8;
constexpr unsigned kWritingThreads = 2;

unsigned defaultWorkers() {
    const unsigned threads = std::min(kMaxThreads, hardwareThreads());
    return threads >= kWritingThreads + 2 ? threads - kWritingThreads : 0;
}

// A chunk and its place in the run. Guarded by the shared mutex: the links
// to the chunks before and after it, the count before it (which each worker
// takes from the chunk before its own to make the running counts), `ready`
// and `done`.
struct Job {
    TextChunk chunk;
    const Job* before = nullptr;  // the chunk read before this one; null for the run's first
    Job* after = nullptr;         // the chunk read after this one: told this one's count, committed after it
    std::condition_variable wake;  // this chunk's thread waits here for the count of the chunk before it
    std::uint32_t countBefore = 0;  // the count of the entries before the chunk, when known
    // For a binary index: where the held lines stand before the chunk's, and
    // after them once they are placed (with the count).
    HeldLinesAt heldBefore;
    HeldLinesAt heldAfter;
    // Takes the count and the held lines from where the chunk before it ends.
    void follow(const Job& chunkBefore) {
        countBefore = chunkBefore.countBefore + chunkBefore.chunk.counted;
        heldBefore = chunkBefore.heldAfter;
    }
    bool countKnown = false;
    bool ready = false;  // converted, with its counts, waiting for its turn to be committed
    bool done = false;   // converted and committed (or passed over once the run has halted)
};

// A piece of the output and where in the file it goes.
struct PieceOrder {
    std::size_t piece = 0;
    std::uint64_t at = 0;
};

// The counts of the entries whose lines end in one piece of the output (or
// in the last, unfinished one): written once `needPieces` pieces are.
struct Segment {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    std::uint64_t needPieces = 0;
    std::uint32_t countAfter = 0;
};

}  // namespace

struct TextPipeline::Shared {
    TextChunkForm form;
    std::vector<Thread> threads;
    // The threads still at work; the last to leave gives back the memory of
    // the chunks, pieces and runs of counts, so that the thread that let
    // them go need not.
    std::atomic<unsigned> working{0};
    std::vector<std::unique_ptr<Job>> jobs;
    WorkQueue<Job*> work;
    // The output's truncation, which the writing threads wait for before
    // they write anything; null when it is done.
    OutputEmptying* emptying = nullptr;
    bool makeCounts = true;  // set for each run before its first chunk
    IndexLines* indexLines = nullptr;  // the lines of a binary index, made where they are held; set for each run
    // Puts a converted chunk into the output and the counts, chunk after
    // chunk in their order, on the worker that finds its turn come; set for
    // each run.
    std::function<void(TextChunk&)> commit;
    // With a conversion of the locations: the lines of a chunk made again
    // where a location changes their length, by the thread that commits,
    // and the TAG files measured ahead of the commits.
    std::unique_ptr<char[]> spare;
    std::unique_ptr<MeasuringAhead> ahead;

    std::vector<std::unique_ptr<unsigned char[]>> pieces;
    WorkQueue<PieceOrder> toWrite;
    WorkQueue<std::size_t> freePieces;
    std::vector<Segment> segments;
    WorkQueue<Segment*> toShow;
    WorkQueue<Segment*> freeSegments;

    // Guarded by `mutex`: what the threads report.
    std::mutex mutex;
    std::condition_variable mainWaits;     // a chunk is done, or a writing thread has handled something
    std::condition_variable piecesWait;    // a piece is written, or the writing failed
    int outputFd = -1;
    std::uint64_t piecesWritten = 0;   // written whole, in order
    std::uint64_t piecesHandled = 0;   // written or passed over after a failure
    std::uint64_t segmentsHandled = 0;
    bool failed = false;
    std::uint64_t failedAt = 0;  // the file offset up to which the failed piece was written
    std::uint32_t countShown = 0;

    // True once the output is emptied, as it must be before anything is written.
    bool waitForEmptying() const { return emptying == nullptr || emptying->wait() == 0; }

    // Ends the calling thread's work.
    void leave() {
        if (working.fetch_sub(1) != 1) return;
        jobs.clear();
        pieces.clear();
        segments.clear();
    }

    // Asks for the TAG files that the chunk's located entries name.
    void askForTagFiles(const TextChunk& chunk) const {
        const char* names = chunk.names.data();
        for (std::size_t at = 0; at < chunk.names.size(); at += std::strlen(names + at) + 1) ahead->ask(names + at);
    }

    // Wakes the thread of the chunk after `job`, which may wait for it.
    void wakeNext(const Job& job) {
        Job* next = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex);
            next = job.after;
        }
        if (next != nullptr) next->wake.notify_one();
    }

    void convertChunks() {
        Job* job = nullptr;
        while (work.pop(job)) {
            TextChunk& chunk = job->chunk;
            convertTextChunk(chunk, form);
            if (ahead != nullptr) askForTagFiles(chunk);
            // The chunk's counts follow from the count before it, which the
            // chunk before it tells once it is converted.
            std::uint32_t before = 0;
            std::size_t entriesBefore = 0;  // the entries of the lines held before the chunk's
            {
                std::unique_lock<std::mutex> lock(mutex);
                // Once the chunk before is committed and read again, this
                // thread finds the count set and the link cut.
                job->wake.wait(lock, [job] { return job->before == nullptr || job->before->countKnown; });
                if (job->before != nullptr) job->follow(*job->before);
                if (indexLines != nullptr)
                    job->heldAfter = placeIndexLineRun(chunk.indexLines, indexLines->limits, job->heldBefore);
                job->countKnown = true;
                before = job->countBefore;
                entriesBefore = job->heldBefore.entries;
            }
            wakeNext(*job);
            // Each chunk's lines have places of their own among those held.
            if (indexLines != nullptr)
                makeIndexLineRun(chunk.indexLines, indexLines->held.get(), chunk.output.get(), chunk.outputSize,
                                 indexLines->entries.at(entriesBefore));
            if (makeCounts) makeChunkCounts(chunk, before);
            commitReady(job);
        }
    }

    // Commits the chunk when the chunk before it is committed, and then each
    // chunk after it that is ready by then; else leaves it to the thread that
    // commits the chunk before it. So the chunks are committed one after
    // another in their order, and no thread waits for its turn.
    void commitReady(Job* job) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            job->ready = true;
            if (job->before != nullptr && !job->before->done) return;
        }
        while (job != nullptr) {
            commit(job->chunk);
            {
                std::lock_guard<std::mutex> lock(mutex);
                job->done = true;
                Job* next = job->after;
                job = next != nullptr && next->ready ? next : nullptr;
            }
            mainWaits.notify_one();
        }
    }

    // Writes each piece as the output's own buffer is written out: until all
    // of it is taken or a write fails, which ends the writing of the run.
    void writePieces() {
        if (!waitForEmptying()) {
            // An output that could not be emptied is never written: its pieces
            // go as after a failed write.
            std::lock_guard<std::mutex> lock(mutex);
            failed = true;
        }
        PieceOrder order;
        while (toWrite.pop(order)) {
            int fd = -1;
            bool skip = false;
            {
                std::lock_guard<std::mutex> lock(mutex);
                fd = outputFd;
                skip = failed;
            }
            const std::size_t done = skip ? 0 : writeWhole(fd, pieces[order.piece].get(), kStreamBufferSize);
            const bool ok = !skip && done == kStreamBufferSize;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (ok) {
                    ++piecesWritten;
                } else if (!failed) {
                    failed = true;
                    failedAt = order.at + done;
                }
                ++piecesHandled;
            }
            piecesWait.notify_one();
            mainWaits.notify_one();
            freePieces.push(order.piece);
        }
    }

    // Writes each run of counts once the pieces before it are written; after
    // a failed write, only those that came before the failed piece.
    void showCounts() {
        const bool emptied = waitForEmptying();
        Segment* segment = nullptr;
        while (toShow.pop(segment)) {
            bool show = false;
            {
                std::unique_lock<std::mutex> lock(mutex);
                piecesWait.wait(lock, [&] { return piecesWritten >= segment->needPieces || failed; });
                show = piecesWritten >= segment->needPieces && emptied;
            }
            if (show && segment->size > 0) writeOutNow({segment->bytes.get(), segment->size});
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (show) countShown = segment->countAfter;
                ++segmentsHandled;
            }
            mainWaits.notify_one();
            freeSegments.push(segment);
        }
    }
};

namespace {

// One run of the pipeline over the list, from the reader's position.
class PipelineRun {
public:
    PipelineRun(TextPipeline::Shared& shared, ListReader& reader, EntryWriter& writer, LocationState& location)
        : shared_(shared), input_(reader.input), output_(shared.form.workRecords ? writer.workFile : writer.output),
          indexLines_(shared.form.indexLines ? writer.indexLines.get() : nullptr), location_(location),
          count_(writer.entryCount), showCounts_(countsShown()),
          chunkBytes_(shared.form.workRecords ? kWorkChunkBytes : kStreamBufferSize) {
        shared_.makeCounts = showCounts_;
        shared_.indexLines = indexLines_;
        // The lines are made where they are held, by the threads.
        if (indexLines_ != nullptr && indexLines_->noting && indexLines_->held == nullptr)
            indexLines_->held = std::make_unique_for_overwrite<char[]>(indexLines_->limits.heldLineBytes);
        shared_.commit = [this](TextChunk& chunk) { commitInTurn(chunk); };
        readAt_ = tellInput(input_);
        for (auto& job : shared_.jobs) idle_.push_back(job.get());
        // The piece being filled is the output's own buffer, with what it holds.
        shared_.freePieces.pop(piece_);
        std::swap(output_.buffer, shared_.pieces[piece_]);
        pieceAt_ = output_.bufferAt;
        used_ = output_.used;
        shared_.freeSegments.pop(segment_);
        segment_->size = 0;
        {
            std::lock_guard<std::mutex> lock(shared_.mutex);
            shared_.outputFd = output_.fd;
            shared_.piecesWritten = 0;
            shared_.piecesHandled = 0;
            shared_.segmentsHandled = 0;
            shared_.failed = false;
            shared_.countShown = count_;
        }
    }

    ExitCode run(ListReader& reader, EntryWriter& writer);

private:
    bool fill(TextChunk& chunk);
    bool commitEntries(const TextChunk& chunk, const char* bytes, std::size_t first, std::size_t last,
                       std::uint32_t before);
    bool commit(TextChunk& chunk);
    bool commitLocated(TextChunk& chunk);
    void commitInTurn(TextChunk& chunk);

    // While a commit converts locations, what the console writes goes into
    // the runs of counts; a full one goes on as a full run of counts does.
    class CountsCapture final : public ConsoleCapture {
    public:
        explicit CountsCapture(PipelineRun& run) : run_(run) {}
        void drain() override;

    private:
        PipelineRun& run_;
    };
    CountsCapture capture_{*this};
    bool seal();
    void putCounts(const TextChunk& chunk, std::size_t first, std::size_t last);
    void sendCounts();
    void finish();
    void giveBack(std::uint64_t at);
    void startAlone(Job& job);

    TextPipeline::Shared& shared_;
    InputFile& input_;
    OutputFile& output_;
    IndexLines* indexLines_;  // the lines of a binary index, noted as its work records go in
    LocationState& location_;
    std::uint32_t count_;
    const bool showCounts_;
    const std::size_t chunkBytes_;  // read into a chunk at a time

    std::uint64_t readAt_ = 0;  // the list's offset of the next byte read
    bool ended_ = false;        // the list's end, or a failed read, was met
    bool readFailed_ = false;
    char carry_[kLineBufferSize] = {};  // the start of a line after the last block's last line end
    std::size_t carrySize_ = 0;
    std::vector<Job*> idle_;
    std::deque<Job*> inFlight_;
    // Set by the thread that commits: the chunks after a line that ends the
    // run, or after a failed write, are passed over.
    std::uint32_t lines_ = 0;
    bool halted_ = false;
    bool failedSeen_ = false;
    std::uint64_t stopAt_ = 0;
    ExitCode lookupFailure_ = kSuccess;  // a TAG file that could not be read ends the run

    std::size_t piece_ = 0;
    std::uint64_t pieceAt_ = 0;  // the file offset of the piece's first byte
    std::size_t used_ = 0;
    std::uint64_t sealed_ = 0;
    std::uint64_t segmentsSent_ = 0;
    Segment* segment_ = nullptr;
};

// Reads the next block of the list into `chunk` after the line start carried
// from the last one, and keeps the start of the last line, when it has no
// line end yet and may be a plain line, for the next. False when there is
// nothing more to convert.
bool PipelineRun::fill(TextChunk& chunk) {
    char* bytes = chunk.input.get();
    std::memcpy(bytes, carry_, carrySize_);
    std::size_t size = carrySize_;
    chunk.inputAt = readAt_ - carrySize_;
    carrySize_ = 0;
    while (!ended_) {
        long n = readInputSome(input_, bytes + size, chunkBytes_);
        if (n <= 0) {
            ended_ = true;
            readFailed_ = n < 0;
            break;
        }
        const std::size_t from = size;
        size += static_cast<std::size_t>(n);
        readAt_ += static_cast<std::uint64_t>(n);
        const void* lf = memrchr(bytes + from, '\n', static_cast<std::size_t>(n));
        if (lf != nullptr) {
            const auto cut = static_cast<std::size_t>(static_cast<const char*>(lf) - bytes) + 1;
            // A start longer than a line can be stays: the chunk stops at it.
            if (size - cut < kLineBufferSize - 1) {
                carrySize_ = size - cut;
                std::memcpy(carry_, bytes + cut, carrySize_);
                size = cut;
            }
            break;
        }
        if (size >= kLineBufferSize - 1) break;
    }
    chunk.inputSize = size;
    return size > 0;
}

// Puts the counts of the chunk's entries `first` to `last` (not included)
// into the runs of counts that wait for standard output. A run that grows
// past its room goes at once, waiting for the same pieces as the rest of the
// counts of this piece, so that the counts held stay few.
void PipelineRun::putCounts(const TextChunk& chunk, std::size_t first, std::size_t last) {
    if (!showCounts_ || first == last) return;
    const char* from = chunk.counts.get() + (first == 0 ? 0 : chunk.countEnds[first - 1]);
    std::size_t left = chunk.countEnds[last - 1] - static_cast<std::size_t>(from - chunk.counts.get());
    while (left > 0) {
        Segment& segment = *segment_;
        const std::size_t take = std::min(left, kSegmentRoom - segment.size);
        std::memcpy(segment.bytes.get() + segment.size, from, take);
        segment.size += take;
        from += take;
        left -= take;
        if (segment.size == kSegmentRoom) sendCounts();
    }
}

// Hands the counts held to the writing thread of standard output: they are
// written once the pieces sealed so far are.
void PipelineRun::sendCounts() {
    segment_->needPieces = sealed_;
    segment_->countAfter = count_;
    shared_.toShow.push(segment_);
    ++segmentsSent_;
    shared_.freeSegments.pop(segment_);
    segment_->size = 0;
}

// Hands the full piece to the writing thread and the counts of the entries
// that end in it to standard output; false once a write has failed.
bool PipelineRun::seal() {
    sendCounts();

    shared_.toWrite.push({.piece = piece_, .at = pieceAt_});
    ++sealed_;
    pieceAt_ += kStreamBufferSize;
    used_ = 0;
    shared_.freePieces.pop(piece_);
    std::lock_guard<std::mutex> lock(shared_.mutex);
    return !shared_.failed;
}

// Puts the lines of the chunk's entries `first` to `last` (not included),
// made at `bytes` and ending where chunk.ends says, into the pieces and
// their counts into the runs of counts; `before` is the count before the
// chunk. A piece is sealed when the next entry's line goes past it, as the
// output's buffer is written out when a line does not fit. False once a
// write has failed.
bool PipelineRun::commitEntries(const TextChunk& chunk, const char* bytes, std::size_t first, std::size_t last,
                                std::uint32_t before) {
    const std::vector<std::uint32_t>& ends = chunk.ends;
    std::size_t copied = first == 0 ? 0 : ends[first - 1];
    const std::uint64_t start = pieceAt_ + used_ - copied;  // where the chunk's lines would begin
    const auto through = ends.begin() + static_cast<std::ptrdiff_t>(last);
    std::size_t entry = first;  // the first entry not yet counted
    for (;;) {
        // The entries whose lines end in this piece.
        const std::uint64_t room = pieceAt_ + kStreamBufferSize - start;
        const std::size_t upTo = static_cast<std::size_t>(
            std::upper_bound(ends.begin() + static_cast<std::ptrdiff_t>(entry), through, room) - ends.begin());
        putCounts(chunk, entry, upTo);
        if (upTo > 0) count_ = before + chunk.countedBy[upTo - 1];
        entry = upTo;
        if (entry == last) break;
        const std::size_t take = kStreamBufferSize - used_;
        std::memcpy(shared_.pieces[piece_].get() + used_, bytes + copied, take);
        copied += take;
        used_ = kStreamBufferSize;
        if (!seal()) return false;
    }
    const std::size_t rest = (last == 0 ? 0 : ends[last - 1]) - copied;
    std::memcpy(shared_.pieces[piece_].get() + used_, bytes + copied, rest);
    used_ += rest;
    return true;
}

bool PipelineRun::commit(TextChunk& chunk) {
    const std::uint64_t start = pieceAt_ + used_;  // where the chunk's lines (or records) begin
    const bool committed = shared_.form.conversion != None
                               ? commitLocated(chunk)
                               : commitEntries(chunk, chunk.output.get(), 0, chunk.ends.size(), count_);
    if (committed && indexLines_ != nullptr)
        noteIndexLineRun(*indexLines_, chunk.indexLines, start, chunk.ends.data());
    lines_ += chunk.lines;
    return committed;
}

// Converts the locations of the chunk's entries in their order. The lines
// and counts of the entries before one whose TAG file is looked up go into
// the output and the counts first, so that what the console writes then
// (the measuring of the file) comes between the counts as one entry at a
// time writes it, and is shown when the pieces before that entry's line
// are written. False once a write has failed.
bool PipelineRun::commitLocated(TextChunk& chunk) {
    ChunkLocations locations(chunk, shared_.form.conversion, location_, shared_.spare.get());
    const std::uint32_t before = count_;
    std::size_t first = 0;
    for (;;) {
        const std::size_t last = locations.convertRun();
        if (!commitEntries(chunk, locations.bytes(), first, last, before)) return false;
        if (last == chunk.ends.size()) return true;
        first = last;
        capture_.bytes = segment_->bytes.get();
        capture_.room = kSegmentRoom;
        capture_.used = segment_->size;
        captureConsole(&capture_);
        const ExitCode code = locations.convertLookedUp();
        captureConsole(nullptr);
        segment_->size = capture_.used;
        if (code != kSuccess && code != kTagFileNotFound) {
            lookupFailure_ = code;
            return true;
        }
    }
}

void PipelineRun::CountsCapture::drain() {
    run_.segment_->size = used;
    run_.sendCounts();
    bytes = run_.segment_->bytes.get();
    used = 0;
}

// Commits the chunk unless the run has halted; a line that ends the run, a
// failed write or a TAG file that cannot be read halts it.
void PipelineRun::commitInTurn(TextChunk& chunk) {
    // Written by the committing threads alone, one after another, and read
    // by this thread under the lock.
    if (halted_) return;
    const bool committed = commit(chunk);
    if (committed && !chunk.stopped && lookupFailure_ == kSuccess) return;
    std::lock_guard<std::mutex> lock(shared_.mutex);
    halted_ = true;
    failedSeen_ = !committed;
    if (committed) stopAt_ = chunk.inputAt + chunk.stopAt;
}

// Waits for every chunk in flight, sends the last counts, waits for the
// writing threads to be done with this run and gives the output its buffer
// back.
void PipelineRun::finish() {
    std::unique_lock<std::mutex> lock(shared_.mutex);
    shared_.mainWaits.wait(
        lock, [&] { return std::all_of(inFlight_.begin(), inFlight_.end(), [](const Job* job) { return job->done; }); });
    if (!failedSeen_) {
        segment_->needPieces = sealed_;
        segment_->countAfter = count_;
        shared_.toShow.push(segment_);
        ++segmentsSent_;
    } else {
        shared_.freeSegments.push(segment_);
    }
    segment_ = nullptr;
    shared_.mainWaits.wait(
        lock, [&] { return shared_.piecesHandled == sealed_ && shared_.segmentsHandled == segmentsSent_; });
    std::swap(output_.buffer, shared_.pieces[piece_]);
    shared_.freePieces.push(piece_);
    if (shared_.failed) {
        // As a failed write of the buffer leaves the output.
        output_.failed = true;
        output_.used = 0;
        output_.bufferAt = shared_.failedAt;
        count_ = shared_.countShown;
    } else {
        output_.used = used_;
        output_.bufferAt = pieceAt_;
    }
}

// Gives the list's input back the bytes read ahead from `at` on (in the
// chunk first in flight, or after all of them), for the list reader.
void PipelineRun::giveBack(std::uint64_t at) {
    // The bytes from `at` on in each chunk in flight, then the carried start.
    auto heldOf = [at](const TextChunk& chunk) -> std::pair<const char*, std::size_t> {
        if (chunk.inputAt + chunk.inputSize <= at) return {nullptr, 0};
        const std::size_t from = at > chunk.inputAt ? static_cast<std::size_t>(at - chunk.inputAt) : 0;
        return {chunk.input.get() + from, chunk.inputSize - from};
    };
    std::size_t size = carrySize_;
    for (const Job* job : inFlight_) size += heldOf(job->chunk).second;
    const LineRead after = readFailed_ ? LineRead::Failed : ended_ ? LineRead::End : LineRead::Line;
    unsigned char* out = restoreInput(input_, size, at, after);
    for (const Job* job : inFlight_) {
        const auto [bytes, count] = heldOf(job->chunk);
        if (count > 0) std::memcpy(out, bytes, count);
        out += count;
    }
    if (carrySize_ > 0) std::memcpy(out, carry_, carrySize_);
}

// Gives the chunk that goes first, with nothing in flight, the count and the
// held lines as they stand, which stand still meanwhile.
void PipelineRun::startAlone(Job& job) {
    job.countBefore = count_;
    if (indexLines_ != nullptr) job.heldBefore = heldLinesAt(*indexLines_);
}

ExitCode PipelineRun::run(ListReader& reader, EntryWriter& writer) {
    const std::size_t depth = shared_.jobs.size();
    Job* last = nullptr;  // the chunk read last, while it is in flight
    for (;;) {
        while (!ended_ && inFlight_.size() < depth) {
            Job* job = idle_.back();
            if (!fill(job->chunk)) break;
            idle_.pop_back();
            {
                // The thread that had the chunk last may still be waking
                // the one after it.
                std::lock_guard<std::mutex> lock(shared_.mutex);
                job->before = last;
                job->after = nullptr;
                if (last == nullptr) startAlone(*job);
                job->countKnown = false;
                job->ready = false;
                job->done = false;
                if (last != nullptr) last->after = job;
            }
            last = job;
            inFlight_.push_back(job);
            shared_.work.push(job);
        }
        if (inFlight_.empty()) break;
        Job* job = inFlight_.front();
        {
            std::unique_lock<std::mutex> lock(shared_.mutex);
            shared_.mainWaits.wait(lock, [job] { return job->done; });
            if (halted_) break;
        }
        inFlight_.pop_front();
        idle_.push_back(job);
        // The chunk is read again: the one after it takes its count from it now.
        if (last == job) {
            last = nullptr;
        } else {
            Job* next = inFlight_.front();
            {
                std::lock_guard<std::mutex> lock(shared_.mutex);
                next->follow(*job);
                next->before = nullptr;
            }
            next->wake.notify_one();
        }
    }
    finish();
    writer.entryCount = count_;
    if (!shared_.waitForEmptying()) return kOpenFailed;
    if (output_.failed) return kWriteError;
    if (lookupFailure_ != kSuccess) return lookupFailure_;
    reader.currentLine += lines_;
    giveBack(halted_ ? stopAt_ : readAt_ - carrySize_);
    return kSuccess;
}

}  // namespace

TextPipeline::TextPipeline(const TextChunkForm& form, unsigned workers, const platform::FileIdentity& output,
                           OutputEmptying* emptying)
    : shared_(std::make_unique<Shared>()) {
    Shared& shared = *shared_;
    shared.form = form;
    shared.emptying = emptying;
    if (form.conversion != None) {
        shared.spare = std::make_unique_for_overwrite<char[]>(ChunkLocations::kSpareRoom);
        shared.ahead = std::make_unique<MeasuringAhead>(output, emptying);
    }
    // More chunks than workers, so that a worker whose chunk waits for its
    // turn to be committed takes the next one meanwhile: three more where
    // the memory allows it (the locations and the work records keep tables
    // and held lines of their own), else one.
    const bool plainText = form.conversion == None && !form.workRecords;
    const unsigned chunks = plainText ? workers + 3 : workers + 1;
    for (unsigned i = 0; i < chunks; ++i) {
        shared.jobs.push_back(std::make_unique<Job>());
        reserveTextChunk(shared.jobs.back()->chunk, form);
    }
    const std::size_t piecesAhead = form.workRecords ? kWorkPiecesAhead : kPiecesAhead;
    const std::size_t segmentsAhead = form.workRecords           ? kWorkSegmentsAhead
                                      : form.conversion != None ? kLocatedSegmentsAhead
                                                                : kSegmentsAhead;
    for (std::size_t i = 0; i < piecesAhead + 1; ++i) {
        shared.pieces.emplace_back(new unsigned char[kStreamBufferSize]);
        shared.freePieces.push(i);
    }
    shared.segments.resize(segmentsAhead + 1);
    for (Segment& segment : shared.segments) {
        segment.bytes = std::make_unique_for_overwrite<char[]>(kSegmentRoom);
        shared.freeSegments.push(&segment);
    }
    const unsigned threads = workers + 2;
    shared.working = threads;
    try {
        for (unsigned i = 0; i < workers; ++i)
            shared.threads.emplace_back([&shared] {
                shared.convertChunks();
                shared.leave();
            });
        shared.threads.emplace_back([&shared] {
            shared.writePieces();
            shared.leave();
        });
        shared.threads.emplace_back([&shared] {
            shared.showCounts();
            shared.leave();
        });
    } catch (const std::system_error&) {
        // The system gives no more threads: those started go again, and the
        // caller does without the pipeline.
        shared.working -= threads - static_cast<unsigned>(shared.threads.size());
        release();
        for (Thread& thread : shared.threads) thread.join();
        throw;
    }
}

void TextPipeline::release() {
    shared_->work.close();
    shared_->toWrite.close();
    shared_->toShow.close();
}

TextPipeline::~TextPipeline() {
    release();
    for (Thread& thread : shared_->threads) thread.join();
}

ExitCode TextPipeline::run(ListReader& reader, EntryWriter& writer, LocationState& location) {
    // What standard output holds goes before the counts of this run, in the
    // write of the first of them (writeOutNow).
    reader.head = nullptr;
    reader.headSize = 0;
    PipelineRun pipelineRun(*shared_, reader, writer, location);
    return pipelineRun.run(reader, writer);
}

TablesAhead* TextPipeline::tablesAhead() { return shared_->ahead.get(); }

TextPipelineSettings& textPipelineSettings() {
    static TextPipelineSettings settings{.workers = defaultWorkers(), .readerStretch = 262144};
    return settings;
}

}  // namespace qev
