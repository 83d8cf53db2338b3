// The window's access review as the review library writes it: the same
// findings and HTML page as `torvane-access --review --format html`, written
// to a temporary file beside the chosen one and renamed over it once
// complete (review/report_file.h), so a stop or a failure leaves nothing.
#pragma once

#include "mainwindow/review_writer.h"

namespace torvane {

class ReviewFileWriter final : public ReviewReportWriter {
  public:
    std::string defaultFileName() override;
    bool write(const ReviewSubject& subject, const std::string& path,
               const ReviewProgressStep& progress) override;
};

}  // namespace torvane
