// Run: build-dir/bench/search_bench
// A cabinet of 20,000 documents and 15,000 history versions; the search window
// looks for a two-letter term: Find runs the statement, the grid takes the rows
// and the window is painted with the rows it shows. Against it, the bare sqlite3
// calls: the same statement prepared, the same pattern bound, every row stepped
// and every column read. The two run interleaved in random order over several
// repetitions; the medians and their ratio are printed at the end.

#include "bench/RepetitionMedians.h"
#include "frontend/search/SearchForm.h"
#include "frontend/search/SearchGrid.h"
#include "frontend/search/SearchResultModel.h"
#include "store/DocumentSearch.h"
#include "store/SharedState.h"
#include "tests/support/TestCabinet.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QLineEdit>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace borvik;

// These sizes fill the cabinet and are printed again in the closing summary, so the summary always
// matches what was built.
constexpr int kDocuments = 20000;
constexpr int kVersions = 15000;
// The warm-up search in Setup throws if this term finds no rows; several of kWords contain it,
// among them "receipt", "return" and "report".
const char* const kTerm = "re";

const char* const kWords[] = {"Invoice", "receipt", "Tax",       "return",    "Bank",     "statement", "contract",
                              "Lease",   "report",  "Insurance", "policy",    "medical",  "letter",    "Garden",
                              "car",     "repair",  "School",    "holiday",   "photos",   "salary",    "pension",
                              "Notes",   "minutes", "meeting",   "warranty",  "manual",   "plan",      "budget",
                              "Utility", "bill",    "water",     "electric",  "phone",    "mortgage",  "deed",
                              "Passport", "copy",   "certificate", "license", "quote",    "order",     "summary"};
// The count comes from the array's size, so a word added to kWords is drawn from with no other
// change.
constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];

// Draws each word with rng() % kWordCount and puts a space before every word but the first; words
// = 2 can give "Tax bill", and a count of zero or less gives an empty string.
std::string Phrase(std::mt19937& rng, int words)
{
    std::string text;
    for (int i = 0; i < words; ++i) {
        if (i)
            text += ' ';
        text += kWords[rng() % kWordCount];
    }
    return text;
}

// Builds a 14-digit yyyymmddhhmmss stamp with the year in 2005–2024 and the day capped at 28, so
// every month is valid; the 16-byte buffer holds the 14 digits and the terminator.
std::string Date(std::mt19937& rng)
{
    char text[16];
    auto below = [&rng](unsigned n) { return static_cast<unsigned>(rng() % n); };
    std::snprintf(text, sizeof text, "%04u%02u%02u%02u%02u%02u", 2005 + below(20), 1 + below(12), 1 + below(28),
                  below(24), below(60), below(60));
    return text;
}

// SQLITE_DONE and SQLITE_ROW count as success, so one helper can check exec, prepare and step
// alike; any other code throws with the connection's message.
void Check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

void FillCabinet(sqlite3* db)
{
    // The fixed seed builds the same cabinet on every run, so rowsFound and the timings compare
    // across runs; adding or reordering rng() calls changes every row after that point.
    std::mt19937 rng(2024);
    // Every insert runs inside this one transaction, closed by the commit at the end of the
    // function.
    Check(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* doc = nullptr;
    Check(sqlite3_prepare_v2(db,
                             "insert into document (id, folder_id, name, original_name, description, type, "
                             "date_added, date_changed, category, encrypted, compressed, history, link) "
                             "values (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, 0)",
                             -1, &doc, nullptr),
          db);
    const char* const types[] = {".pdf", ".odt", ".jpg", ".txt", ".xlsx", ""};
    for (int id = 1; id <= kDocuments; ++id) {
        // Two or three words plus a year, e.g. "Lease report 2011".
        const std::string name = Phrase(rng, 2 + static_cast<int>(rng() % 2)) + " " + std::to_string(2005 + rng() % 20);
        const std::string original = "/home/user/Documents/" + name + types[id % 6];
        const std::string description = Phrase(rng, 3 + static_cast<int>(rng() % 6));
        const std::string added = Date(rng);
        sqlite3_bind_int(doc, 1, id);
        sqlite3_bind_int(doc, 2, static_cast<int>(rng() % 40));
        sqlite3_bind_text(doc, 3, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(doc, 4, original.c_str(), -1, SQLITE_TRANSIENT);
        if (id % 3 == 0)
            sqlite3_bind_null(doc, 5);  // added without the dialog
        else
            sqlite3_bind_text(doc, 5, description.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(doc, 6, types[id % 6], -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(doc, 7, added.c_str(), -1, SQLITE_TRANSIENT);
        // Three documents in four keep date_changed equal to date_added. The temporary string from
        // Date lives to the end of the statement, and SQLITE_TRANSIENT makes SQLite copy it before
        // then.
        sqlite3_bind_text(doc, 8, (id % 4 ? added : Date(rng)).c_str(), -1, SQLITE_TRANSIENT);
        // Every fifth document is flagged encrypted, every seventh compressed, and odd ids get
        // history = 1.
        sqlite3_bind_int(doc, 9, id % 5 == 0);
        sqlite3_bind_int(doc, 10, id % 7 == 0);
        sqlite3_bind_int(doc, 11, id % 2);
        Check(sqlite3_step(doc), db);
        // Reset lets the statement step again; the old bindings stay, but all eleven are bound
        // again on every row.
        sqlite3_reset(doc);
    }
    sqlite3_finalize(doc);

    sqlite3_stmt* version = nullptr;
    Check(sqlite3_prepare_v2(db,
                             "insert into document_history values (?, ?, ?, ?, ?, '.pdf', ?, 0, 0, 0)", -1, &version,
                             nullptr),
          db);
    std::map<int, int> versionsOf;
    for (int id = 1; id <= kVersions; ++id) {
        // 1 + 2 * (0..9999) gives odd ids 1 to 19999, exactly the documents given history = 1
        // above.
        const int docId = 1 + 2 * static_cast<int>(rng() % (kDocuments / 2));  // the documents that keep history
        const std::string name = Phrase(rng, 2);
        const std::string description = Phrase(rng, 4);
        sqlite3_bind_int(version, 1, id);
        sqlite3_bind_int(version, 2, docId);
        // Counts per document, so a document drawn three times gets versions 1, 2 and 3 in insert
        // order.
        sqlite3_bind_int(version, 3, ++versionsOf[docId]);
        sqlite3_bind_text(version, 4, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(version, 5, description.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(version, 6, Date(rng).c_str(), -1, SQLITE_TRANSIENT);
        Check(sqlite3_step(version), db);
        sqlite3_reset(version);
    }
    sqlite3_finalize(version);
    Check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db);
}

// Built once and shared by all three benchmarks; rowsFound from the warm-up search is the count
// each of them must reproduce.
struct Setup {
    borvik::test::TestCabinet cabinet;
    std::unique_ptr<TSearchForm> form;
    int rowsFound = 0;

    Setup()
    {
        FillCabinet(cabinet.Conn().Handle());
        form = std::make_unique<TSearchForm>();
        form->show();
        // The term goes into the edit before the click, because Button1Click searches for what the
        // edit holds.
        form->Edit1->setText(kTerm);
        // A first search, so that both sides start on a warm page cache.
        form->Button1Click();
        rowsFound = form->qrySearch->rowCount();
        if (rowsFound == 0)
            throw std::runtime_error("the term finds nothing");
    }
};

Setup& TheSetup()
{
    // A function-local static is built on the first call, which comes after main has created the
    // QApplication the form needs.
    static Setup setup;
    return setup;
}

void SearchToFilledGrid(benchmark::State& state)
{
    Setup& setup = TheSetup();
    TSearchForm& form = *setup.form;
    for (auto _ : state) {
        form.Button1Click();
        // Lets the grid lay itself out for the new rows before painting, so layout falls inside
        // the timing.
        QApplication::processEvents();  // the grid's layout after the new rows
        form.repaint();                 // the rows it shows, painted now
    }
    // Checked once after the loop: the last search must give the warm-up row count and a non-empty
    // name in its first row.
    if (form.qrySearch->rowCount() != setup.rowsFound || form.qrySearch->CellText(0, kSearchName).isEmpty())
        state.SkipWithError("the grid was not filled");
    state.counters["rows"] = setup.rowsFound;
}

// The store's part alone: the statement through our wrapper into the result rows.
void StoreRows(benchmark::State& state)
{
    Setup& setup = TheSetup();
    std::size_t rows = 0;
    for (auto _ : state) {
        const std::vector<SearchRow> found = SearchDocuments(setup.cabinet.Conn(), kTerm);
        rows = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    // Only the last iteration's count is compared with the warm-up count.
    if (rows != static_cast<std::size_t>(setup.rowsFound))
        state.SkipWithError("the store found other rows");
}

void BareStatement(benchmark::State& state)
{
    Setup& setup = TheSetup();
    sqlite3* db = setup.cabinet.Conn().Handle();
    // With kTerm "re" the bound pattern is "%re%".
    const std::string pattern = std::string("%") + kTerm + "%";
    int rows = 0;
    for (auto _ : state) {
        sqlite3_stmt* statement = nullptr;
        // The statement is prepared inside the loop, so the prepare cost is timed on every
        // iteration.
        Check(sqlite3_prepare_v2(db, kSearchSQL, -1, &statement, nullptr), db);
        sqlite3_bind_text(statement, 1, pattern.c_str(), -1, SQLITE_TRANSIENT);
        rows = 0;
        std::size_t bytes = 0;
        const int columns = sqlite3_column_count(statement);
        // Each column feeds bytes so no read can be dropped: an integer adds its value, a text its
        // first byte plus its length, and a NULL column, whose text pointer is null, adds nothing.
        while (sqlite3_step(statement) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < columns; ++c)
                if (sqlite3_column_type(statement, c) == SQLITE_INTEGER)
                    bytes += static_cast<std::size_t>(sqlite3_column_int64(statement, c));
                else if (const unsigned char* text = sqlite3_column_text(statement, c))
                    bytes += text[0] + static_cast<std::size_t>(sqlite3_column_bytes(statement, c));
        }
        sqlite3_finalize(statement);
        benchmark::DoNotOptimize(bytes);
    }
    if (rows != setup.rowsFound)
        state.SkipWithError("the bare statement found other rows");
    state.counters["rows"] = rows;
}

// The machine is shared: many short repetitions, interleaved, and the median.
BENCHMARK(SearchToFilledGrid)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(15)->ReportAggregatesOnly(true);
// Five iterations per repetition and fifteen repetitions; only the aggregates are reported.
BENCHMARK(StoreRows)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BareStatement)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(15)->ReportAggregatesOnly(true);

// Prints as the console reporter does and also keeps each function's median; runs that hit an
// error are left out, so their name is missing from medians.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports)
            if (!run.error_occurred && run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv)
{
    // Runs offscreen unless the caller chose a platform, so no display is needed.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);

    (void)borvik::bench::InitializeInterleaved(argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Drops the form while the QApplication still lives; the static Setup itself is destroyed only
    // after main returns. If no benchmark ran, this call builds the setup first.
    TheSetup().form.reset();
    benchmark::Shutdown();

    const auto grid = reporter.medians.find("SearchToFilledGrid");
    const auto store = reporter.medians.find("StoreRows");
    const auto bare = reporter.medians.find("BareStatement");
    // The summary is printed only when all three medians exist; a failed benchmark leaves just the
    // per-run report.
    if (grid != reporter.medians.end() && store != reporter.medians.end() && bare != reporter.medians.end())
        std::printf("\n%d documents, %d versions, term \"%s\", %d rows found; medians:\n"
                    "Find to the painted grid %.2f ms, the store's rows %.2f ms, the bare statement %.2f ms; "
                    "grid / bare %.2f\n",
                    kDocuments, kVersions, kTerm, TheSetup().rowsFound, grid->second, store->second, bare->second,
                    grid->second / bare->second);
    return 0;
}
