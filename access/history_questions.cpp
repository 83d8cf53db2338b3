#include "access/history_questions.h"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "access/access_report.h"
#include "database/file_system.h"
#include "history/moment.h"
#include "review/diff_report.h"
#include "review/snapshot.h"
#include "text/unicode.h"

namespace torvane::access {

namespace {

std::string rangeOf(const std::vector<history::RecordingInfo>& recordings) {
    if (recordings.empty()) return "the history holds no recording yet";
    if (recordings.size() == 1)
        return "the history holds one recording, " + history::formatMoment(recordings[0].takenAt);
    return "the history holds recordings from " +
           history::formatMoment(recordings.front().takenAt) + " to " +
           history::formatMoment(recordings.back().takenAt);
}

history::StandingRecording standingAt(const std::vector<history::RecordingInfo>& recordings,
                                      int64_t moment) {
    const auto standing = history::recordingAt(recordings, moment);
    if (!standing)
        throw NotRecorded{"Nothing was recorded at or before " + history::formatMoment(moment) +
                          ": " + rangeOf(recordings) + "."};
    return *standing;
}

// The older state written as --all --format csv writes it, on a thread of its
// own, into a pipe that the comparison reads as a snapshot file while the
// newer state is walked: the two walks take the time of one, and the pipe
// holds a megabyte of text at most, whatever the size of the answer.
// The reading end is read to its end before the thread is joined, however the
// comparison ended, so that the writer never waits on a full pipe nobody reads.
class OlderState {
  public:
    static constexpr std::size_t kPipeBytes = 1 << 20;

    explicit OlderState(std::unique_ptr<Connection> conn) : conn_(std::move(conn)) {
        if (const auto reason = openPipe(read_, write_, kPipeBytes))
            throw std::runtime_error("cannot make a pipe for the comparison: " + *reason);
        std::setvbuf(write_, nullptr, _IOFBF, 1 << 16);
        std::setvbuf(read_, nullptr, _IOFBF, 1 << 16);
        try {
            thread_ = std::thread([this] { write(); });
        } catch (...) {
            std::fclose(write_);
            std::fclose(read_);
            throw;
        }
    }
    ~OlderState() {
        if (thread_.joinable()) {
            drain();
            thread_.join();
        }
        if (read_) std::fclose(read_);
    }
    OlderState(const OlderState&) = delete;
    OlderState& operator=(const OlderState&) = delete;

    std::FILE* text() const { return read_; }

    // Waits for the writer after reading what is left, then raises what
    // stopped it, which comes before anything the reading side raised: the
    // reading side may only have seen the text cut short.
    void finish() {
        drain();
        thread_.join();
        if (error_) std::rethrow_exception(error_);
    }

  private:
    void write() {
        failWritesToAClosedPipe();
        try {
            auto writer = makeWriter(Format::Csv, write_);
            answer(*conn_, Question{}, *writer);
            if (std::fflush(write_) != 0 || std::ferror(write_))
                throw std::runtime_error("cannot write the older state for the comparison");
        } catch (...) {
            error_ = std::current_exception();
        }
        // The end of the text, or where it stopped: the reader sees it ends.
        std::fclose(write_);
        conn_.reset();
    }

    void drain() {
        char block[1 << 16];
        while (read_) {
            if (std::fread(block, 1, sizeof block, read_) > 0) continue;
            if (std::feof(read_)) return;
            const bool interrupted = errno == EINTR;
            std::clearerr(read_);
            if (interrupted) continue;
            // A pipe that cannot be read is closed instead: the writer's next
            // write then fails rather than waits.
            std::fclose(read_);
            read_ = nullptr;
        }
    }

    std::unique_ptr<Connection> conn_;
    std::FILE* read_ = nullptr;
    std::FILE* write_ = nullptr;
    std::exception_ptr error_;
    std::thread thread_;
};

// The newer state's records, walked on a thread of its own and handed over in
// blocks through a bounded queue, so that the comparison on the calling thread
// only merges and reports. A failure of the walk is handed over in its place
// among the records, after those read before it, and raised there: the
// comparison meets it where it would have met it walking the state itself.
// stop() ends the walk at its next record when the comparison ends first.
class NewerState {
  public:
    static constexpr std::size_t kBlockRecords = 1024, kBlocks = 8;

    explicit NewerState(std::unique_ptr<Connection> conn) : conn_(std::move(conn)) {
        thread_ = std::thread([this] { walk(); });
    }
    ~NewerState() { stop(); }
    NewerState(const NewerState&) = delete;
    NewerState& operator=(const NewerState&) = delete;

    // The next record, valid until the next call; null at the end.
    const review::SnapshotRow* next() {
        if (at_ < reading_.used) return &reading_.records[at_++];
        std::unique_lock lock(mutex_);
        if (!reading_.records.empty()) spare_.push_back(std::move(reading_));
        reading_ = Block{};
        at_ = 0;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !full_.empty() || ended_; });
        if (full_.empty()) {
            if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
            return nullptr;
        }
        reading_ = std::move(full_.front());
        full_.pop_front();
        changed_.notify_all();
        return &reading_.records[at_++];
    }

    // Ends the walk where it is, if it still runs, and waits for its thread.
    void stop() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

  private:
    struct Block {
        std::vector<review::SnapshotRow> records;
        std::size_t used = 0;
    };
    struct Stopped {};

    void walk() {
        std::exception_ptr error;
        try {
            Block filling = takeSpare();
            try {
                review::forEachDatabaseRecord(*conn_, false, [&](const review::SnapshotRow& row) {
                    if (filling.used == filling.records.size()) filling.records.emplace_back();
                    filling.records[filling.used++] = row;
                    if (filling.used == kBlockRecords) {
                        hand(std::move(filling));
                        filling = takeSpare();
                    }
                });
            } catch (const Stopped&) {
                throw;
            } catch (...) {
                error = std::current_exception();
            }
            if (filling.used) hand(std::move(filling));
        } catch (const Stopped&) {
            return;
        }
        std::lock_guard lock(mutex_);
        error_ = error;
        ended_ = true;
        changed_.notify_all();
    }

    // A full block into the queue, waiting while it holds kBlocks.
    void hand(Block&& block) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return full_.size() < kBlocks || stopped_; });
        if (stopped_) throw Stopped{};
        full_.push_back(std::move(block));
        changed_.notify_all();
    }

    // A block read before, whose records' texts keep their room.
    Block takeSpare() {
        std::lock_guard lock(mutex_);
        if (stopped_) throw Stopped{};
        Block block;
        if (!spare_.empty()) {
            block = std::move(spare_.back());
            spare_.pop_back();
        }
        block.used = 0;
        return block;
    }

    std::unique_ptr<Connection> conn_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Block> full_;
    std::vector<Block> spare_;
    bool ended_ = false, stopped_ = false;
    std::exception_ptr error_;
    Block reading_;  // the calling thread's
    std::size_t at_ = 0;
    std::thread thread_;
};

// The changes said with the texts a snapshot file of the newer state would
// hold: the older state comes from one, the newer from its connection, whose
// texts may hold bytes that are not UTF-8 where the file holds U+FFFD (as
// --all --format csv writes them), and every form of the answer says them as
// the comparison of two files does.
class AsSnapshotsSayIt : public review::DiffSink {
  public:
    explicit AsSnapshotsSayIt(review::DiffSink& to) : to_(to) {}
    void everyUserGained(const GroupKey& group) override { to_.everyUserGained(fixed(group)); }
    void everyUserLost(const GroupKey& group) override { to_.everyUserLost(fixed(group)); }
    void userAdded(const RouteRow& user) override { to_.userAdded(fixed(user)); }
    void userRemoved(const RouteRow& user) override { to_.userRemoved(fixed(user)); }
    void typeChanged(const RouteRow& user, const std::string& oldType) override {
        to_.typeChanged(fixed(user), text::wellFormedUtf8(oldType));
    }
    void routeGained(const RouteRow& route) override { to_.routeGained(fixed(route)); }
    void routeLost(const RouteRow& route) override { to_.routeLost(fixed(route)); }

  private:
    static void fix(std::string& s) {
        if (!text::isWellFormedUtf8(s)) s = text::wellFormedUtf8(s);
    }
    static GroupKey fixed(GroupKey g) {
        fix(g.family);
        fix(g.name);
        return g;
    }
    static RouteRow fixed(RouteRow r) {
        for (std::string* s : {&r.lastname, &r.firstname, &r.usercode, &r.type, &r.userid,
                               &r.family, &r.name, &r.viaId, &r.viaName})
            fix(*s);
        return r;
    }
    review::DiffSink& to_;
};

}  // namespace

AsOf openAsOf(history::HistorySource& history, int64_t moment, AsOfReads reads) {
    AsOf asOf{standingAt(history.recordings(), moment), nullptr};
    const auto& recording = asOf.standing.recording;
    switch (reads) {
        case AsOfReads::SomeRows:
            asOf.conn = history.openAsOf(recording);
            break;
        case AsOfReads::EveryUsersRoutes:
            asOf.conn = history.openAsOfCopy(recording, history::CopyFor::EveryUsersRoutes);
            break;
        case AsOfReads::EveryRow:
            asOf.conn = history.openAsOfCopy(recording, history::CopyFor::AnyQuestion);
            break;
    }
    return asOf;
}

std::string recordingBanner(const history::StandingRecording& standing) {
    std::string text = "as recorded " + history::formatMoment(standing.recording.takenAt);
    if (standing.next)
        return text + "; next recording " + history::formatMoment(standing.next->takenAt);
    return text + ", the last recording";
}

DiffMoments diffMoments(history::HistorySource& history, int64_t since,
                        std::optional<int64_t> until, review::DiffSink& sink) {
    const auto recordings = history.recordings();
    DiffMoments moments{
        standingAt(recordings, since),
        until ? standingAt(recordings, *until)
              : standingAt(recordings, recordings.empty() ? since : recordings.back().takenAt)};
    if (until && *until < since)
        throw NotRecorded{"--until " + history::formatMoment(*until) + " is before --since " +
                          history::formatMoment(since) + "."};

    // The comparison is the one of a snapshot file of the older state with
    // the newer state read from its connection, each walked on a thread of
    // its own. What fails is said as the two walks one after the other would
    // say it: the older state's failure first, then the newer's or the
    // comparison's, whichever the merge meets first. Each walk reads every
    // user's routes, so each moment's rows are copied out of the history
    // first, the two copies made at once; the history itself is only ever
    // used from the calling thread (a copy is made by a function that touches
    // nothing of it).
    auto makeOlder = history.copyMaker(moments.since.recording, history::CopyFor::EveryUsersRoutes);
    std::function<std::unique_ptr<Connection>()> makeNewer;
    std::unique_ptr<Connection> newer;
    std::exception_ptr compared;
    try {
        makeNewer = history.copyMaker(moments.until.recording, history::CopyFor::EveryUsersRoutes);
    } catch (...) {
        compared = std::current_exception();
    }
    const auto openNewer = [&] {
        try {
            newer = makeNewer();
        } catch (...) {
            compared = std::current_exception();
        }
    };
    std::thread opening;
    if (makeNewer) {
        try {
            opening = std::thread(openNewer);
        } catch (const std::system_error&) {
            openNewer();  // no thread to be had: one copy after the other
        }
    }
    std::unique_ptr<Connection> olderConn;
    try {
        olderConn = makeOlder();
    } catch (...) {
        if (opening.joinable()) opening.join();
        throw;
    }
    if (opening.joinable()) opening.join();
    OlderState older(std::move(olderConn));
    AsSnapshotsSayIt asSnapshots(sink);
    if (!compared) try {
            NewerState newerState(std::move(newer));
            review::SnapshotReader reader(
                older.text(),
                "the recording of " + history::formatMoment(moments.since.recording.takenAt));
            review::SnapshotDiff diff([&] { return reader.next(); }, asSnapshots, false);
            while (const review::SnapshotRow* row = newerState.next()) diff.add(*row);
            diff.finish();
        } catch (...) {
            compared = std::current_exception();
        }
    older.finish();
    if (compared) std::rethrow_exception(compared);
    return moments;
}

}  // namespace torvane::access
