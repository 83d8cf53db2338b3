/*
 * Runs the access review over the subject's connection and writes it as an HTML page, with the
 * caller's progress function, wrapped for the review library, deciding at each step whether to go
 * on.
 */
#include "mainwindow/review_file_writer.h"

#include <ctime>

#include "review/report_file.h"

namespace torvane {

namespace {

// The options the page names: those of the command that writes the same.
constexpr const char* kReviewOptions = "--review --format html --top 20";

class Steps final : public review::ReviewProgress {
  public:
    explicit Steps(const ReviewProgressStep& step) : step_(step) {}
    bool step(long done, long total) override { return step_(done, total); }

  private:
    // Held by reference, so the function given to write() must outlive this object.
    const ReviewProgressStep& step_;
};

}  // namespace

std::string ReviewFileWriter::defaultFileName() {
    return review::defaultReportFileName(std::time(nullptr));
}

bool ReviewFileWriter::write(const ReviewSubject& subject, const std::string& path,
                             const ReviewProgressStep& progress) {
    review::ReviewOptions options;
    // Must agree with the "--top 20" in kReviewOptions, which the page shows.
    options.top = 20;
    review::RunDetails run =
        review::runDetailsNow(subject.settings.server(), subject.settings.alias(), kReviewOptions);
    run.program = "Torvane";
    run.asOf = subject.asOf;
    Steps steps(progress);
    return review::writeHtmlReportFile(subject.conn, options, run, path, steps) ==
           review::ReportOutcome::Written;
}

}  // namespace torvane
