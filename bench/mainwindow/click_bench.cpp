// Figures for the main window on a database: start-up to the filled user
// list, and a click on a user until the grid is filled (the counts and the
// usercode shown), MainWindowLogic::lstUsers_Click over the embedded engine
// through a view without a toolkit, for entries spread over the list, the
// entry that sees most groups and Everybody; each the median of its clicks,
// beside its share of 50 ms. Run by bench/query_bench, or
//   <build>/bench/click_bench DATABASE.sqlite
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "mainwindow/main_window_logic.h"
#include "settings/config.h"
#include "tests/mainwindow/recording_view.h"
#include "tests/settings/registry_home.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace torvane;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// One click on the entry at `index`: the grid filled, the counts and the
// usercode shown.
double clickMs(MainWindowLogic& logic, testing::RecordingView& view, int index) {
    view.current = index;
    const auto start = Clock::now();
    logic.lstUsers_Click();
    return msSince(start);
}

void windowFigures(const std::string& path) {
    testing::storeText(kSettingsKeyPath, "server", "sqlite:" + path);
    testing::RecordingView view;
    MainWindowServices services;
    services.makeSpreadsheetApp = [] { return DispatchRef{}; };
    MainWindowLogic logic(view, services);
    const auto start = Clock::now();
    if (!logic.load()) throw std::runtime_error("the window did not start on " + path);
    const double loadMs = msSince(start);
    const auto& entries = logic.userEntries();
    // The entry that sees most groups, and entries spread over the list.
    int most = 1;
    long mostGroups = -1;
    for (size_t i = 1; i < view.entries.size(); ++i) {
        const std::string& e = view.entries[i];
        const auto open = e.rfind("(");
        const long groups = open == std::string::npos ? 0 : std::atol(e.c_str() + open + 1);
        if (groups > mostGroups) {
            mostGroups = groups;
            most = static_cast<int>(i);
        }
    }
    const int n = static_cast<int>(view.entries.size());
    std::vector<double> spread;
    for (int k = 1; k <= 9; ++k)
        spread.push_back(clickMs(logic, view, std::max(1, n * k / 10 - 1)));
    std::vector<double> top;
    for (int k = 0; k < 5; ++k) top.push_back(clickMs(logic, view, most));
    const int rows = logic.flxGroups().Rows() - logic.flxGroups().FixedRows();
    std::vector<double> everybody;
    for (int k = 0; k < 5; ++k) everybody.push_back(clickMs(logic, view, 0));
    std::printf("  window: start-up to the filled list %8.0f ms (%zu entries)\n", loadMs,
                entries.size());
    std::printf(
        "  click on a user until the grid is filled: %6.1f ms median of 9 entries, "
        "%6.1f ms for %s (%d rows), %6.1f ms for Everybody; %.2f of 50 ms\n",
        median(spread), median(top), view.entries[static_cast<size_t>(most)].c_str(), rows,
        median(everybody), std::max(median(spread), median(top)) / 50.0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: click_bench DATABASE.sqlite\n");
        return 2;
    }
    try {
        // The window reads its connection from the settings: a store of its own.
        testing::useFreshRegistryHome();
        windowFigures(argv[1]);
        return 0;
    } catch (const RaisedError& e) {
        std::fprintf(stderr, "click_bench: error %d: %s\n", e.number(), e.description().c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "click_bench: %s\n", e.what());
        return 1;
    }
}
