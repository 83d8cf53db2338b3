// What the window's "Access review…" needs of the report: its dated default
// name and a writer of the HTML file that tells how far it has gone and can
// be stopped. The program hands the window the review library's writer
// (review_file_writer.h); the behaviour tests hand it one of their own.
#pragma once

#include <functional>
#include <string>

#include "database/database.h"
#include "settings/config.h"

namespace torvane {

// How far the report has gone: `done` of `total` steps. False stops it.
using ReviewProgressStep = std::function<bool(long done, long total)>;

// What a review is built over: the settings, which name the server and the
// database in the report; the connection its statements run on (the live
// one, or a history's as of a recording); and, as of a recording, the words
// that name it ("as recorded 2026-06-30 02:00; next recording ..."), empty
// for the live database.
struct ReviewSubject {
    config& settings;
    Connection& conn;
    std::string asOf;
};

class ReviewReportWriter {
  public:
    virtual ~ReviewReportWriter() = default;
    // The file name the save dialog proposes, dated today:
    // "Torvane access review 2027-01-02.html".
    virtual std::string defaultFileName() = 0;
    // Builds the review over `subject.conn` and writes it to `path` (UTF-8);
    // the page says "as of" the recording when `subject.asOf` names one. True once the file is
    // complete at `path`; false when `progress` said stop. On a stop or a failure (raised:
    // RaisedError from the database, std::exception for the file) nothing is left at `path` or
    // beside it, and a file that was there before is as it was.
    virtual bool write(const ReviewSubject& subject, const std::string& path,
                       const ReviewProgressStep& progress) = 0;
};

}  // namespace torvane
