// The access review as one HTML file, for the window's "Access review…":
// built with progress and a way to stop, written to a temporary file beside
// the chosen one and renamed over it only when complete, so that a cancel or
// a failure leaves nothing behind (and an older report of that name as it
// was).
#pragma once

#include <ctime>
#include <string>

#include "database/database.h"
#include "review/findings.h"
#include "review/review_report.h"

namespace torvane::review {

enum class ReportOutcome { Written, Cancelled };

// Runs the review on `conn` and writes its HTML form to `path` (UTF-8).
// `progress.step(done, total)` is called as the work goes, from 0 to total;
// returning false cancels: the temporary file is removed and Cancelled comes
// back. Any failure (the database's, a full disk, a folder that is not
// there) removes the temporary file and raises: RaisedError from the
// database, std::runtime_error for the file.
ReportOutcome writeHtmlReportFile(Connection& conn, const ReviewOptions& options,
                                  const RunDetails& run, const std::string& path,
                                  ReviewProgress& progress);

// "Torvane access review 2027-01-02.html", with the local date of `when`.
std::string defaultReportFileName(std::time_t when);

}  // namespace torvane::review
