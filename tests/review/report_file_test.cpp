// The HTML report written to a file as the window does it: complete when
// done, and nothing left behind when cancelled at any step or when anything
// fails (the database halfway, the folder, the writing), an older report of
// that name untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "database/raised_error.h"
#include "review/report_file.h"
#include "tests/visibility/fixture_db.h"

namespace torvane::review {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A connection that fails at its `failAt`-th statement, passing the others on.
class FailingConnection : public Connection {
  public:
    FailingConnection(Connection& real, int failAt) : real_(real), failAt_(failAt) {}
    void Close() override {}
    void Open(const std::string&, const std::string&, const std::string&, int32_t) override {}
    bool isOpen() const override { return true; }
    std::unique_ptr<Recordset> Execute(const std::string& commandText) override {
        if (++statements_ == failAt_)
            throw RaisedError(-2147467259, "Test", "the server went away");
        return real_.Execute(commandText);
    }
    int32_t CommandTimeout() const override { return 0; }
    void setCommandTimeout(int32_t) override {}
    int statements() const { return statements_; }

  private:
    Connection& real_;
    int failAt_;
    int statements_ = 0;
};

struct Steps : ReviewProgress {
    long calls = 0, stopAt = -1;
    std::vector<std::pair<long, long>> seen;
    bool step(long done, long total) override {
        seen.push_back({done, total});
        return ++calls != stopAt;
    }
};

class ReportFile : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        db_ = new testing::SuiteDatabase(
            std::string(TORVANE_REVIEW_FIXTURE_DIR) + "/review_fixture.sql", "report");
    }
    static void TearDownTestSuite() { delete db_; }
    void SetUp() override {
        out_ = dir_.path() + "/reports";
        fs::create_directory(out_);
        target_ = out_ + "/Torvane access review 2027-01-02.html";
    }
    RunDetails run() const { return {"9.9.9", "sqlite:fixture", "", "2027-01-02T03:04:05", ""}; }

    static testing::SuiteDatabase* db_;
    testing::TempDir dir_;
    std::string out_, target_;
};

testing::SuiteDatabase* ReportFile::db_ = nullptr;

TEST_F(ReportFile, WrittenWithItsSteps) {
    Steps steps;
    ASSERT_EQ(writeHtmlReportFile(db_->conn(), ReviewOptions{}, run(), target_, steps),
              ReportOutcome::Written);
    EXPECT_EQ(filesIn(out_), std::vector<std::string>{"Torvane access review 2027-01-02.html"});
    std::ostringstream expected;
    writeReview(expected, runReview(db_->conn(), ReviewOptions{}), run(), ReviewFormat::Html);
    EXPECT_EQ(testing::readTextFile(target_), expected.str());
    // From 0 to the whole, never back, the total fixed.
    ASSERT_GE(steps.seen.size(), 4u);
    EXPECT_EQ(steps.seen.front().first, 0);
    EXPECT_EQ(steps.seen.back().first, steps.seen.back().second);
    for (std::size_t i = 1; i < steps.seen.size(); ++i) {
        EXPECT_GE(steps.seen[i].first, steps.seen[i - 1].first);
        EXPECT_EQ(steps.seen[i].second, steps.seen[0].second);
    }
}

// Cancelled at each step but the last (which says it is done): nothing new in
// the folder, and the report already there as it was.
TEST_F(ReportFile, CancelledAtEveryStepLeavesNothing) {
    Steps all;
    writeHtmlReportFile(db_->conn(), ReviewOptions{}, run(), target_, all);
    std::ofstream(target_, std::ios::binary | std::ios::trunc) << "last month's";
    for (long n = 1; n < all.calls; ++n) {
        Steps cancel;
        cancel.stopAt = n;
        EXPECT_EQ(writeHtmlReportFile(db_->conn(), ReviewOptions{}, run(), target_, cancel),
                  ReportOutcome::Cancelled)
            << n;
        EXPECT_EQ(cancel.calls, n);
        EXPECT_EQ(filesIn(out_), std::vector<std::string>{"Torvane access review 2027-01-02.html"})
            << n;
        EXPECT_EQ(testing::readTextFile(target_), "last month's") << n;
    }
}

TEST_F(ReportFile, FailuresLeaveNothing) {
    // The database failing at each of its statements.
    FailingConnection counting(db_->conn(), -1);
    Steps steps;
    writeHtmlReportFile(counting, ReviewOptions{}, run(), target_, steps);
    fs::remove(target_);
    for (int n = 1; n <= counting.statements(); ++n) {
        FailingConnection failing(db_->conn(), n);
        Steps s;
        EXPECT_THROW(writeHtmlReportFile(failing, ReviewOptions{}, run(), target_, s), RaisedError)
            << n;
        EXPECT_TRUE(filesIn(out_).empty()) << n;
    }
    // A folder that is not there.
    Steps s;
    EXPECT_THROW(
        writeHtmlReportFile(db_->conn(), ReviewOptions{}, run(), out_ + "/gone/report.html", s),
        std::runtime_error);
    EXPECT_TRUE(filesIn(out_).empty());
    // A folder in the place of the report: written, but not put there.
    fs::create_directory(target_);
    fs::create_directory(target_ + "/inside");
    EXPECT_THROW(writeHtmlReportFile(db_->conn(), ReviewOptions{}, run(), target_, s),
                 std::runtime_error);
    EXPECT_EQ(filesIn(out_), std::vector<std::string>{"Torvane access review 2027-01-02.html"});
}

TEST(ReportFileName, DatedByTheLocalDay) {
    std::tm day{};
    day.tm_year = 2027 - 1900;
    day.tm_mon = 0;
    day.tm_mday = 2;
    day.tm_hour = 12;
    day.tm_isdst = -1;
    EXPECT_EQ(defaultReportFileName(std::mktime(&day)), "Torvane access review 2027-01-02.html");
}

}  // namespace
}  // namespace torvane::review
