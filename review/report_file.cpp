/*
 * Runs the review, writes it as HTML to a temporary file in the target's folder, and renames that
 * file over the target once the stream has reported no error. The order matters: the file is made
 * only after the review ends, and it is closed before the rename. Until the rename succeeds, any
 * way out of the function, by return or by exception, destroys the guard object and so removes the
 * temporary file.
 */
#include "review/report_file.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace torvane::review {

namespace fs = std::filesystem;

namespace {

// Going through std::u8string makes the path read the bytes as UTF-8; a plain std::string would be
// read in the platform's narrow encoding, which on Windows need not be UTF-8.
fs::path utf8Path(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

// A name beside `target` that no other run picks: ".NAME.NUMBER.part".
fs::path temporaryBeside(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    const auto stamp = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    for (;;) {
        fs::path name = u8".";
        name += target.filename();
        // Appended piece by piece: GCC 12 warns falsely about "literal" + std::string.
        std::string tail = ".";
        tail += std::to_string(stamp);
        tail += '-';
        tail += std::to_string(counter++);
        tail += ".part";
        name += tail;
        const fs::path candidate = target.parent_path() / name;
        // With an error code a failed check does not throw but counts as absent; opening the file
        // then reports the trouble.
        std::error_code ec;
        if (!fs::exists(candidate, ec)) return candidate;
    }
}

// Removes the file unless told it is kept.
class TemporaryFile {
  public:
    explicit TemporaryFile(fs::path path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        if (!kept_) {
            std::error_code ec;
            fs::remove(path_, ec);
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const fs::path& path() const { return path_; }
    void keep() { kept_ = true; }

  private:
    fs::path path_;
    bool kept_ = false;
};

}  // namespace

ReportOutcome writeHtmlReportFile(Connection& conn, const ReviewOptions& options,
                                  const RunDetails& run, const std::string& path,
                                  ReviewProgress& progress) {
    const fs::path target = utf8Path(path);
    try {
        // The review's own steps, then one for writing and one for the rename.
        struct Steps : ReviewProgress {
            ReviewProgress& outer;
            long total = 0;
            explicit Steps(ReviewProgress& p) : outer(p) {}
            bool step(long done, long all) override {
                // With a review of 10 steps the caller sees 10 of 12 at its end, 11 after writing
                // and 12 after the rename.
                total = all + 2;
                return outer.step(done, total);
            }
        } steps(progress);
        const Review review = runReview(conn, options, &steps);
        TemporaryFile temporary(temporaryBeside(target));
        {
            std::ofstream out(temporary.path(), std::ios::binary | std::ios::trunc);
            if (!out)
                throw std::runtime_error("Cannot write the report beside " + path +
                                         ": the folder is missing or not writable.");
            writeReview(out, review, run, ReviewFormat::Html);
            // Flushing here brings a full disk to light while the stream can still be tested; a
            // failure on closing would go unnoticed.
            out.flush();
            if (!out) throw std::runtime_error("Cannot write the report " + path + ".");
        }
        if (!progress.step(steps.total - 1, steps.total)) return ReportOutcome::Cancelled;
        std::error_code ec;
        fs::rename(temporary.path(), target, ec);
        if (ec) throw std::runtime_error("Cannot put the report at " + path + ": " + ec.message());
        temporary.keep();
        // The answer is ignored, as the report is already in place.
        progress.step(steps.total, steps.total);
        return ReportOutcome::Written;
    } catch (const Cancelled&) {
        return ReportOutcome::Cancelled;
    }
}

std::string defaultReportFileName(std::time_t when) {
    return "Torvane access review " + localTimeText(when, "%Y-%m-%d") + ".html";
}

}  // namespace torvane::review
