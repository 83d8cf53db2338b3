// The window's Tools, "As of…" at 20 000 users, 200 000 groups and 100 000
// grants: the window's start-up on the live database (the last generated day)
// against the same window shown as of the recording of a day in the middle of
// the history. Both through MainWindowLogic over a view that keeps what it is
// told, so the figures are the behaviour's: the statements, the list's
// entries and the grid's cells; a front end's painting of them is the same
// either way. Each figure is the median of three runs, the ratio from the
// same run of this program.
//
//   as_of_window_bench [DAYS]   (8 days unless told; the days' databases are
//                                generated and recorded once, the history kept
//                                in the benchmarks' folder for the next run)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "database/sqlite_script.h"
#include "demo/generator_output.h"
#include "history/history_file.h"
#include "mainwindow/main_window_logic.h"
#include "tests/mainwindow/recording_view.h"
#include "tests/settings/registry_home.h"

namespace {

using namespace torvane;
using Clock = std::chrono::steady_clock;

constexpr int64_t kFirst = 1782777600;  // 2026-06-30 00:00 UTC
constexpr int64_t kDay = 86400;

std::string dayDatabase(int day) {
    GeneratorSizes sizes;
    sizes.users = 20000;
    sizes.groups = 200000;
    sizes.grants = 100000;
    sizes.day = day;
    const std::string path = std::string(TORVANE_BENCH_DIR) + "/as-of-window-20000-day-" +
                             std::to_string(day) + ".sqlite";
    if (!std::filesystem::exists(path)) {
        std::printf("generating day %d (once)...\n", day);
        std::fflush(stdout);
        buildSqliteDatabaseFromScript(generatorScript(TORVANE_DEMO_GENERATOR, sizes), path);
    }
    return path;
}

// The history of `days` days, recorded once; the last day's database is kept
// as the live one.
std::string recordedHistory(int days, std::string& live) {
    const std::string history = std::string(TORVANE_BENCH_DIR) + "/as-of-window-20000-" +
                                std::to_string(days) + "-days.torvane-history";
    live = dayDatabase(days - 1);
    if (std::filesystem::exists(history)) return history;
    auto file = history::HistoryFile::openForRecording(history);
    for (int day = 0; day < days; ++day) {
        const std::string database = day == days - 1 ? live : dayDatabase(day);
        auto conn = createConnection();
        conn->Open("Provider=sqloledb;Data Source=sqlite:" + database, "", "", -1);
        const auto t0 = Clock::now();
        file->record(*conn, history::HistoryOrigin{"sqlite:" + live, ""}, kFirst + day * kDay);
        std::printf("recorded day %d in %.0f ms\n", day,
                    std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        std::fflush(stdout);
        if (day != days - 1) std::filesystem::remove(database);
    }
    return history;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Where the time of "As of…" goes besides the statements: opening the
// history, reading its recordings, opening the connection as of one.
struct HistoryTimes {
    double open = 0, recordings = 0, openAsOf = 0;
};

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The statements' time, each from its Execute to its last row read, by the
// order they ran in.
struct StatementTimes {
    std::vector<std::pair<std::string, double>> ran;
    std::string text() const {
        std::string out;
        for (const auto& [what, ms] : ran) {
            char line[160];
            std::snprintf(line, sizeof line, "    %-40s %6.0f ms\n", what.c_str(), ms);
            out += line;
        }
        return out;
    }
};

class TimedRecordset : public Recordset {
  public:
    TimedRecordset(std::unique_ptr<Recordset> real, double& ms) : real_(std::move(real)), ms_(ms) {}
    bool atEOF() const override { return real_->atEOF(); }
    void MoveNext() override {
        const auto t0 = Clock::now();
        real_->MoveNext();
        ms_ += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    int fieldCount() const override { return real_->fieldCount(); }
    const FieldValue& Fields(std::string_view name) const override { return real_->Fields(name); }
    const FieldValue& Fields(int position) const override { return real_->Fields(position); }

  private:
    std::unique_ptr<Recordset> real_;
    double& ms_;
};

class TimedConnection : public Connection {
  public:
    TimedConnection(std::unique_ptr<Connection> real, StatementTimes& times)
        : real_(std::move(real)), times_(times) {}
    void Close() override { real_->Close(); }
    void Open(const std::string& cs, const std::string& user, const std::string& password,
              int32_t options) override {
        real_->Open(cs, user, password, options);
    }
    bool isOpen() const override { return real_->isOpen(); }
    std::unique_ptr<Recordset> Execute(const std::string& commandText) override {
        // In the order the window runs them: the user list, then the
        // groups of the chosen entry and their counts.
        static const char* const kNames[] = {"the user list", "the groups", "their counts"};
        const size_t n = times_.ran.size();
        const std::string what = n < 3 ? kNames[n] : "statement " + std::to_string(n + 1);
        times_.ran.emplace_back(what, 0.0);
        double& ms = times_.ran.back().second;
        const auto t0 = Clock::now();
        auto rs = real_->Execute(commandText);
        ms += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        return std::make_unique<TimedRecordset>(std::move(rs), ms);
    }
    // The user list in parts, timed as one statement.
    int concurrentReads() const override { return real_->concurrentReads(); }
    std::vector<std::unique_ptr<Recordset>> ExecuteTogether(
        const std::vector<std::string>& commandTexts) override {
        const size_t n = times_.ran.size();
        times_.ran.emplace_back(n == 0 ? "the user list" : "statements " + std::to_string(n + 1),
                                0.0);
        const auto t0 = Clock::now();
        auto parts = real_->ExecuteTogether(commandTexts);
        times_.ran.back().second +=
            std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        return parts;
    }
    int32_t CommandTimeout() const override { return real_->CommandTimeout(); }
    void setCommandTimeout(int32_t seconds) override { real_->setCommandTimeout(seconds); }
    SqlDialect dialect() const override { return real_->dialect(); }

  private:
    std::unique_ptr<Connection> real_;
    StatementTimes& times_;
};

class TimedSource : public history::HistorySource {
  public:
    TimedSource(std::unique_ptr<history::HistorySource> real, HistoryTimes& times,
                StatementTimes& statements)
        : real_(std::move(real)), times_(times), statements_(statements) {}
    std::vector<history::RecordingInfo> recordings() override {
        const auto t0 = Clock::now();
        auto r = real_->recordings();
        times_.recordings = msSince(t0);
        return r;
    }
    std::unique_ptr<Connection> openAsOf(const history::RecordingInfo& recording) override {
        const auto t0 = Clock::now();
        auto c = real_->openAsOf(recording);
        times_.openAsOf = msSince(t0);
        return std::make_unique<TimedConnection>(std::move(c), statements_);
    }

  private:
    std::unique_ptr<history::HistorySource> real_;
    HistoryTimes& times_;
    StatementTimes& statements_;
};

MainWindowServices services(HistoryTimes& times, StatementTimes& live, StatementTimes& asOf) {
    MainWindowServices s;
    s.makeConnection = [&live]() -> std::unique_ptr<Connection> {
        return std::make_unique<TimedConnection>(createConnection(), live);
    };
    s.makeSpreadsheetApp = [] { return DispatchRef{}; };
    s.openHistory = [&times,
                     &asOf](const std::string& path) -> std::unique_ptr<history::HistorySource> {
        const auto t0 = Clock::now();
        std::unique_ptr<history::HistorySource> real = history::HistoryFile::openForReading(path);
        times.open = msSince(t0);
        return std::make_unique<TimedSource>(std::move(real), times, asOf);
    };
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const int days = argc > 1 ? std::max(2, std::atoi(argv[1])) : 8;
    testing::useFreshRegistryHome();
    std::string live;
    const std::string history = recordedHistory(days, live);
    testing::storeText(kSettingsKeyPath, "server", "sqlite:" + live);
    testing::storeText(kSettingsKeyPath, kHistoryFileValue, history);
    const int64_t middle = kFirst + (days / 2) * kDay + 3600;

    std::vector<double> startUps, asOfs;
    size_t liveEntries = 0, asOfEntries = 0;
    HistoryTimes times;
    StatementTimes liveStatements, asOfStatements;
    for (int run = 0; run < 3; ++run) {
        liveStatements = {};
        asOfStatements = {};
        testing::RecordingView view;
        MainWindowLogic logic(view, services(times, liveStatements, asOfStatements));
        auto t0 = Clock::now();
        if (!logic.load()) return 1;
        startUps.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        liveEntries = view.entries.size();

        view.pickedMoment = middle;
        t0 = Clock::now();
        logic.mnuAsOf_Click();
        asOfs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (!logic.shownRecording() || !view.messages.empty()) {
            std::fprintf(stderr, "the recording was not shown\n");
            return 1;
        }
        asOfEntries = view.entries.size();
    }
    const double startUp = median(startUps), asOf = median(asOfs);
    std::printf("window start-up on the live database: %.0f ms (%zu entries)\n", startUp,
                liveEntries);
    std::printf("As of day %d of %d: %.0f ms (%zu entries), %.2f x the start-up\n", days / 2, days,
                asOf, asOfEntries, asOf / startUp);
    std::printf(
        "  of which (last run) opening the history %.0f ms, its recordings %.0f ms, the "
        "connection as of one %.0f ms\n",
        times.open, times.recordings, times.openAsOf);
    std::printf("  the statements (last run), live:\n%s  as of the recording:\n%s",
                liveStatements.text().c_str(), asOfStatements.text().c_str());
    return 0;
}
