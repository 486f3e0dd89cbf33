// Run: build-dir/bench/tree_list_bench (needs no display: it runs offscreen)
// A cabinet of 200 folders and 20,000 documents, 10,000 of them in one folder
// and half of those with 3 history versions each (25,000 rows in that folder).
// Times, as medians of interleaved repetitions: LoadTree, and LoadDocuments of
// the big folder, each followed by the view laying out and painting its rows;
// the bare SQLite reads of the same statements (rows stepped, nothing kept);
// and, for comparison, reading the versions one document at a time as the
// statements per document do without an index. Prints the heap memory that
// the listed rows cost, per row.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <QApplication>
#include <QHeaderView>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/RepetitionMedians.h"
#include "frontend/list/DocumentListModel.h"
#include "frontend/list/DocumentListView.h"
#include "frontend/mainwindow/MainForm.h"
#include "frontend/tree/FolderTreeView.h"
#include "store/ConfigFile.h"
#include "store/Database.h"
#include "store/DocumentRows.h"
#include "store/SharedState.h"
#include "tests/support/TestCabinet.h"

namespace {

using namespace borvik;

constexpr int kFolders = 200;
constexpr int kDocuments = 20000;
constexpr int kBigFolder = 1;
constexpr int kInBigFolder = 10000;

std::unique_ptr<test::TestCabinet> g_cabinet;
std::unique_ptr<TMainForm> g_form;

const char* const kWords[] = {"Invoice", "report", "Tax", "letter", "Contract", "scan", "photo", "notes",
                              "Anna", "bank", "2023", "2024", "insurance", "Receipt", "draft", "minutes"};

std::string Words(std::mt19937& random, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::string(i ? " " : "") + kWords[random() % 16];
    return text;
}

void Exec(const std::string& sql)
{
    Shared().Connection.ExecuteDirect(sql);
}

void MakeCabinet()
{
    g_cabinet = std::make_unique<test::TestCabinet>();
    Shared().BorvikConfigFile = std::make_unique<TBorvikConfigFile>("config.ini");
    std::mt19937 random(11);
    Exec("BEGIN");
    // Folders 0 to 2 are the seed rows.
    for (int id = 3; id < kFolders; ++id)
        Exec("insert into folder (id, name, parent_id, description) values (" + std::to_string(id) + ", 'Folder " +
             std::to_string(id) + "', " + std::to_string(random() % id) + ", '" + Words(random, 6) + "')");
    int history = 1;
    for (int id = 1; id <= kDocuments; ++id) {
        const bool big = id <= kInBigFolder;
        const int folder = big ? kBigFolder : 2 + static_cast<int>(random() % (kFolders - 2));
        const bool versions = big && id % 2 == 0;
        const std::string name = Words(random, 3) + " " + std::to_string(id);
        const std::string added = "2024" + std::to_string(10 + random() % 3) + "1" + std::to_string(random() % 10) +
                                  "0" + std::to_string(random() % 10) + "3000";
        Exec("insert into document values (" + std::to_string(id) + ", " + std::to_string(folder) + ", '" + name +
             "', '/home/user/Documents/archive/" + name + ".pdf', " +
             (id % 3 ? "'" + Words(random, 8) + "'" : std::string("NULL")) + ", '.pdf', '" + added + "', '" +
             (versions ? "20250101120000" : added) + "', 0, 0, 0, " + (versions ? "1" : "0") + ", " +
             (id % 10 == 0 ? "1" : "0") + ")");
        for (int v = 1; versions && v <= 3; ++v, ++history)
            Exec("insert into document_history values (" + std::to_string(history) + ", " + std::to_string(id) + ", " +
                 std::to_string(v) + ", '" + name + "', 'version " + std::to_string(v) + "', '.pdf', '2024120" +
                 std::to_string(v) + "100000', 0, 0, 0)");
    }
    Exec("COMMIT");
}

// The view lays its rows out and paints them: the rows can be drawn.
void Draw(QAbstractItemView& view)
{
    QCoreApplication::sendPostedEvents();
    view.viewport()->repaint();
}

void BM_LoadTree(benchmark::State& state)
{
    for (auto _ : state) {
        g_form->LoadTree();
        Draw(*g_form->tvCabinet);
    }
}

void BM_LoadDocuments(benchmark::State& state)
{
    for (auto _ : state) {
        g_form->LoadDocuments(kBigFolder);
        Draw(*g_form->vtFiles);
    }
    state.counters["rows"] = static_cast<double>(g_form->FileModel->TotalRows());
}

// The store's part alone: the rows read and converted, no model or view.
void BM_ReadFolderDocuments(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<DocumentListEntry> rows;
        ReadFolderDocuments(Shared().Connection, kBigFolder, rows);
        benchmark::DoNotOptimize(rows.data());
    }
}

// The bare library: the same statements stepped to their end, every column read.
void StepAll(sqlite3* db, const char* sql, int folder)
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    sqlite3_bind_int(statement, 1, folder);
    while (sqlite3_step(statement) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(statement); ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
    sqlite3_finalize(statement);
}

void BM_BareTreeReads(benchmark::State& state)
{
    sqlite3* db = Shared().Connection.Handle();
    for (auto _ : state) {
        StepAll(db, "select * from folder order by id", 0);
        StepAll(db, "select folder_id, count(*) from document group by folder_id", 0);
    }
}

void BM_BareDocumentReads(benchmark::State& state)
{
    sqlite3* db = Shared().Connection.Handle();
    for (auto _ : state) {
        StepAll(db, "select * from document where folder_id = ?\norder by upper(name)", kBigFolder);
        StepAll(db,
                "select * from document_history\nwhere doc_id in (select id from document where folder_id = ?)",
                kBigFolder);
    }
}

// What the statements per document would cost: one version read per document
// that keeps history, each a scan of the history table.
void BM_BareVersionsPerDocument(benchmark::State& state)
{
    sqlite3* db = Shared().Connection.Handle();
    for (auto _ : state) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "select * from document_history\nwhere doc_id = ?\norder by id desc", -1, &statement,
                           nullptr);
        for (int id = 2; id <= kInBigFolder; id += 2) {
            sqlite3_bind_int(statement, 1, id);
            while (sqlite3_step(statement) == SQLITE_ROW)
                benchmark::DoNotOptimize(sqlite3_column_text(statement, 3));
            sqlite3_reset(statement);
        }
        sqlite3_finalize(statement);
    }
}

BENCHMARK(BM_LoadTree)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareTreeReads)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_LoadDocuments)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadFolderDocuments)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareDocumentReads)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareVersionsPerDocument)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The heap the big folder's rows hold while listed, per row.
void ReportMemoryPerRow()
{
    g_form->LoadDocuments(99999);  // an empty folder: the list holds nothing
    ::malloc_trim(0);
    const std::size_t before = mallinfo2().uordblks;
    g_form->LoadDocuments(kBigFolder);
    Draw(*g_form->vtFiles);
    const std::size_t after = mallinfo2().uordblks;
    const std::size_t rows = g_form->FileModel->TotalRows();
    std::printf("\nListed rows: %zu; heap held by them: %.1f MiB, %.0f bytes per row\n", rows,
                static_cast<double>(after - before) / (1 << 20), static_cast<double>(after - before) / rows);
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    if (!borvik::bench::InitializeInterleaved(argc, argv))
        return 1;
    MakeCabinet();
    g_form = std::make_unique<TMainForm>();
    MainForm = g_form.get();
    g_form->resize(1200, 800);
    g_form->show();
    QCoreApplication::processEvents();
    benchmark::RunSpecifiedBenchmarks();
    ReportMemoryPerRow();
    benchmark::Shutdown();
    g_form.reset();
    g_cabinet.reset();
    return 0;
}
