// Filling and sorting a group grid of 100 000 rows, on the cell store and
// on the widget (offscreen). The widget figures include handing the rows to
// the view and, when shown, the paint that follows.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "grid/grid_data.h"

#ifdef TORVANE_BENCH_WIDGET
#include <QApplication>
#include <QString>
#include <QStringList>

#include "grid/qt/flexgrid.h"
#endif

namespace {

// The announced-one-by-one benchmark indexes the first 10 000 sample rows, so this must not drop
// below that.
constexpr int kRows = 100000;

// Rows shaped like the group view's: family, name, creator, date, date key.
const std::vector<std::string>& sampleRows() {
    // Built on the first call and then shared by reference, so the benchmarks work on the same
    // rows and none pays for generating them in its timed loop.
    static const std::vector<std::string> rows = [] {
        const char* families[] = {"Account", "Contact", "Opportunity"};
        const char* words[] = {"north", "South", "key", "Partners", "west", "Renewals",
                               "open",  "Lost",  "new", "Leads",    "east", "Archive"};
        std::vector<std::string> out;
        out.reserve(kRows);
        std::uint32_t seed = 12345;
        auto next = [&] {
            // A fixed seed and wrapping 32-bit arithmetic give the same rows on every run. The
            // lowest bits of such a generator repeat quickly (the last one simply alternates), so
            // the shift drops eight of them before the remainders are taken.
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        for (int i = 0; i < kRows; ++i) {
            const std::uint32_t n = next();
            // Every key comes out twelve digits long, so the keys order the same way as text and
            // as numbers.
            const std::uint64_t key = 946684800000ull + (next() % 900000000ull) * 1000ull;
            std::string r = families[n % 3];
            r += '\t';
            r += words[next() % 12];
            r += ' ';
            r += words[next() % 12];
            r += ' ';
            r += std::to_string(next() % 1000);
            r += "\tUser ";
            r += std::to_string(next() % 500);
            // The date text is the same in each row; only the key after it varies, which is why
            // the sort benchmark uses column 4 and not column 3.
            r += "\t1/2/2003 10:11:12 AM\t";
            r += std::to_string(key);
            out.push_back(std::move(r));
        }
        return out;
    }();
    return rows;
}

void BM_GridDataAddItem(benchmark::State& state) {
    const auto& rows = sampleRows();
    for (auto _ : state) {
        // A new grid for each iteration, so its construction and destruction count in the figure
        // along with the 100 000 additions.
        torvane::GridData grid;
        for (const auto& r : rows) grid.AddItem(r);
        benchmark::DoNotOptimize(grid.Rows());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_GridDataAddItem)->Unit(benchmark::kMillisecond);

void BM_GridDataSort(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const int col = static_cast<int>(state.range(1));
    torvane::GridData filled;
    for (const auto& r : sampleRows()) filled.AddItem(r);
    for (auto _ : state) {
        state.PauseTiming();
        // Each sort gets a fresh copy of the unsorted rows, made while the clock is stopped;
        // sorting one grid repeatedly would measure input already in order from the second
        // iteration on.
        torvane::GridData grid = filled;
        grid.setRow(0);
        grid.setRowSel(0);
        // setSort is given only a mode, so the column to sort by is chosen through the selection:
        // Args({6, 4}) means mode 6 on column 4.
        grid.setCol(col);
        grid.setColSel(col);
        state.ResumeTiming();
        grid.setSort(mode);
        benchmark::DoNotOptimize(grid.TextMatrix(1, col));
    }
}
// Ascending and descending by the name column, and by the date key.
BENCHMARK(BM_GridDataSort)
    ->Args({5, 1})
    ->Args({6, 1})
    ->Args({5, 4})
    ->Args({6, 4})
    ->Unit(benchmark::kMillisecond);

#ifdef TORVANE_BENCH_WIDGET

// Converted to QString once, ahead of the timed loops, so the widget figures leave out the
// conversion from UTF-8.
const QStringList& sampleRowsQ() {
    static const QStringList rows = [] {
        QStringList out;
        for (const auto& r : sampleRows()) out << QString::fromStdString(r);
        return out;
    }();
    return rows;
}

// range(0): 1 when the grid is on (the offscreen) screen.
void BM_FlexGridAddItem(benchmark::State& state) {
    const auto& rows = sampleRowsQ();
    torvane::FlexGrid grid;
    grid.resize(561, 641);
    if (state.range(0)) grid.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        grid.Clear();
        // Going back to the fixed rows alone keeps iterations from piling up rows; the events run
        // before the clock resumes, so the emptying is not charged to the next fill.
        grid.setRows(grid.FixedRows());
        QCoreApplication::processEvents();
        state.ResumeTiming();
        for (const QString& r : rows) grid.AddItem(r);
        // Inside the timed part on purpose: work the grid has put off until the event loop runs,
        // painting included, belongs to the cost of filling.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(grid.model()->rowCount());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_FlexGridAddItem)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// For comparison: the view told of every row on its own, as a model that
// announced each row as it came would do (10 000 rows only).
void BM_FlexGridAddItemAnnouncedOneByOne(benchmark::State& state) {
    const auto& rows = sampleRowsQ();
    torvane::FlexGrid grid;
    grid.resize(561, 641);
    grid.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        grid.setRows(grid.FixedRows());
        QCoreApplication::processEvents();
        state.ResumeTiming();
        for (int i = 0; i < 10000; ++i) {
            grid.AddItem(rows[i]);
            // Flushing after each row defeats the batching that the plain AddItem benchmark
            // profits from.
            grid.flushPendingRows();
        }
        QCoreApplication::processEvents();
    }
    // With 10 000 rows here against 100 000 there, compare the items per second, not the times.
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_FlexGridAddItemAnnouncedOneByOne)->Unit(benchmark::kMillisecond);

void BM_FlexGridSort(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const auto& rows = sampleRowsQ();
    torvane::FlexGrid grid;
    grid.resize(561, 641);
    grid.show();
    for (auto _ : state) {
        state.PauseTiming();
        grid.setRows(grid.FixedRows());
        // The previous iteration left the rows sorted, so they are refilled in sample order, and
        // their events handled, before the clock resumes.
        for (const QString& r : rows) grid.AddItem(r);
        QCoreApplication::processEvents();
        grid.setRow(0);
        grid.setRowSel(0);
        grid.setCol(1);
        grid.setColSel(1);
        state.ResumeTiming();
        grid.setSort(mode);
        // Counts the repaint after the sort as well as the sort itself.
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_FlexGridSort)->Arg(5)->Arg(6)->Unit(benchmark::kMillisecond);

#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef TORVANE_BENCH_WIDGET
    // Qt picks its platform when the application object is constructed, so the default must be set
    // before that; a platform already named in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#endif
    // QApplication has already removed the arguments it knows from argc and argv, and this call
    // removes the benchmark library's; whatever is left is reported as an error.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
