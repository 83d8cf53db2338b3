// The review's HTML report file as the Windows window writes it, under Wine:
// a name outside ASCII (UTF-8 in, a wide name on the system), an older report
// of that name replaced, and a cancel at each step leaving the folder as it
// was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/database.h"
#include "review/report_file.h"

namespace torvane {
namespace {

namespace fs = std::filesystem;

std::string demoPath() {
    std::string path = "Z:" TORVANE_DEMO_DATABASE;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

struct Steps : review::ReviewProgress {
    long calls = 0, stopAt = -1;
    bool step(long, long) override { return ++calls != stopAt; }
};

std::vector<fs::path> filesIn(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path().filename());
    return files;
}

TEST(ReviewReportFile, WrittenOverAnOlderOneAndCancelledCleanly) {
    auto conn = createConnection();
    conn->Open("Provider=sqloledb;Data Source=sqlite:" + demoPath() +
               ";Initial Catalog=;User Id=;Password=");
    const fs::path dir = fs::temp_directory_path() / "torvane-review-report-test";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // "Prüfung" in UTF-8, as the window hands the chosen name on.
    const std::string name =
        "Pr\xC3\xBC"
        "fung " +
        review::defaultReportFileName(std::time(nullptr));
    const fs::path target = dir / fs::path(std::u8string(name.begin(), name.end()));
    std::ofstream(target, std::ios::binary) << "last month's";
    const std::u8string wide = target.u8string();
    const std::string path(wide.begin(), wide.end());
    const auto run = review::runDetailsNow("sqlite:" + demoPath(), "", "");

    Steps all;
    ASSERT_EQ(review::writeHtmlReportFile(*conn, {}, run, path, all),
              review::ReportOutcome::Written);
    ASSERT_EQ(filesIn(dir), std::vector<fs::path>{target.filename()});
    std::ifstream in(target, std::ios::binary);
    std::string start(15, '\0');
    in.read(start.data(), 15);
    EXPECT_EQ(start, "<!DOCTYPE html>");
    in.close();

    for (long n = 1; n < all.calls; ++n) {
        std::ofstream(target, std::ios::binary | std::ios::trunc) << "last month's";
        Steps cancel;
        cancel.stopAt = n;
        EXPECT_EQ(review::writeHtmlReportFile(*conn, {}, run, path, cancel),
                  review::ReportOutcome::Cancelled)
            << n;
        EXPECT_EQ(filesIn(dir), std::vector<fs::path>{target.filename()}) << n;
        EXPECT_EQ(fs::file_size(target), 12u) << n;
    }
    conn->Close();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace torvane
