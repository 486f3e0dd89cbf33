/*
 * Opens its own SQLite handle to a database file and drives its locks with plain transaction
 * statements. A delayed COMMIT runs on releaser_, and every other member first joins that thread,
 * so a pending COMMIT never ends a transaction begun after it.
 */
#include "tests/support/SecondConnection.h"

#include <sqlite3.h>

#include <stdexcept>

namespace borvik::test {

SecondConnection::SecondConnection(const std::string& path)
{
    // Read-write without the create flag, so the file must already exist.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails, so it is closed before
        // throwing.
        sqlite3_close_v2(db_);
        throw std::runtime_error("cannot open a second connection to " + path);
    }
}

SecondConnection::~SecondConnection()
{
    // Joined first, so the delayed COMMIT never runs on a closed handle.
    WaitForReleaser();
    if (!sqlite3_get_autocommit(db_))
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db_);
}

void SecondConnection::WaitForReleaser()
{
    if (releaser_.joinable())
        releaser_.join();
}

void SecondConnection::Run(const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error(std::string("second connection: ") + sql + ": " + message);
    }
}

void SecondConnection::HoldRead()
{
    WaitForReleaser();
    // The read inside the open transaction keeps the shared lock until it ends.
    Run("BEGIN; SELECT count(*) FROM sqlite_master;");
}

void SecondConnection::HoldWrite()
{
    WaitForReleaser();
    Run("BEGIN IMMEDIATE");
}

void SecondConnection::HoldExclusive()
{
    WaitForReleaser();
    Run("BEGIN EXCLUSIVE");
}

void SecondConnection::Release()
{
    WaitForReleaser();
    if (!sqlite3_get_autocommit(db_))
        Run("COMMIT");
}

void SecondConnection::ReleaseAfter(std::chrono::milliseconds delay)
{
    WaitForReleaser();
    releaser_ = std::thread([this, delay] {
        std::this_thread::sleep_for(delay);
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    });
}

}  // namespace borvik::test
