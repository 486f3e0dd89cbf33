/*
 * Test helpers: a temporary directory, an environment-variable guard, and whole-file text reading
 * and writing.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace borvik::test {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "borvik-test-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable, NUL-terminated copy
    // of the pattern.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data()))
        throw std::runtime_error("cannot create a temporary directory");
    // The trailing "/" lets operator/ append a name directly: dir / "a.db" yields the directory
    // path followed by a.db.
    path_ = std::string(name.data()) + "/";
}

TempDir::~TempDir()
{
    // Every step uses the error_code overloads, so cleanup failures are ignored instead of
    // throwing from a destructor.
    std::error_code ignored;
    // Tests may leave read-only directories behind; make them writable first.
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

ScopedEnv::ScopedEnv(std::string name, const char* value) : name_(std::move(name))
{
    if (const char* old = std::getenv(name_.c_str())) {
        // had_ keeps a variable set to the empty string apart from an unset one, so each is
        // restored as it was.
        had_ = true;
        old_ = old;
    }
    if (value)
        ::setenv(name_.c_str(), value, 1);
    else
        ::unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv()
{
    if (had_)
        ::setenv(name_.c_str(), old_.c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

void WriteTextFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Checked after writing, so both a file that could not be opened and a failed write throw.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace borvik::test
