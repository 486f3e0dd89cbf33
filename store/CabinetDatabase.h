#pragma once

#include <string>

namespace borvik {

// A new cabinet's database is made whole or not at all: its tables and seed
// rows are built in a file of its own beside `DBName` (its name and ".new")
// and only the complete file is moved to `DBName`. A start cut off at any
// moment leaves no database there, or one with its three folders; never one
// that the settings name while it is still empty. What a build cut off
// earlier left beside it is thrown away first, so the caller must hold the
// cabinet. `DBName` must not exist yet.
//
// Answers false, after the table check's "Error checking table" box, when the
// tables cannot be made (`Failure`, when given, then holds the statement's
// error message); raises SqlError when the file cannot be opened, and
// StreamError "Unable to create file \"<DBName>\"" with the system's reason
// when it cannot be moved into place. Whatever fails leaves nothing behind.
[[nodiscard]] bool MakeCabinetDatabase(const std::string& DBName, std::string* Failure = nullptr);

// The name the database is built under.
[[nodiscard]] std::string CabinetDatabaseBuildName(const std::string& DBName);

}  // namespace borvik
