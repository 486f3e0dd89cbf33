// Leaves what a completed first run leaves, for a script that starts the real
// program: the settings file at the path given (data location, database name,
// start-up password off) and, at the data location, the cabinet directory and
// the database with its tables and seed folders.
//
//   borvik_prepare_cabinet <settings file> <data location>

#include "platform/FileUtils.h"
#include "platform/IniFile.h"
#include "platform/Sqlite.h"
#include "store/Database.h"
#include "store/StringCipher.h"

#include <exception>
#include <iostream>
#include <stdexcept>

int main(int argc, char* argv[])
{
    using namespace borvik;
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " <settings file> <data location>\n";
        return 2;
    }
    try {
        const std::string settings = argv[1];
        const std::string location = WithTrailingSlash(argv[2]);
        const auto slash = settings.find_last_of('/');
        if (slash != std::string::npos && !ForceDirectories(settings.substr(0, slash)))
            throw std::runtime_error("cannot make the settings directory");
        if (!ForceDirectories(location + "default"))
            throw std::runtime_error("cannot make the cabinet directory");
        IniFile file(settings);
        file.WriteString("Main", "DataPath", location + "default/");
        file.WriteString("Main", "DBName", location + "default.db");
        file.WriteString("Preferences", "TimerDelay", EncryptString("Sprokel2695"));
        SqliteConnection db("prepare");
        db.Open(location + "default.db");
        if (!CheckDataTables(db, true))
            throw std::runtime_error("cannot make the cabinet's tables");
    } catch (const std::exception& failure) {
        std::cerr << argv[0] << ": " << failure.what() << "\n";
        return 1;
    }
    return 0;
}
