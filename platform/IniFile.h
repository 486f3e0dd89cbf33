#pragma once

#include <optional>
#include <string>
#include <vector>

namespace borvik {

// One key's value, for writing several keys at once.
struct IniValue {
    std::string section;
    std::string key;
    std::string value;
};

// An INI file: "[Section]" lines, "Key=Value" lines, sections and keys found
// without regard to letter case, values kept exactly as given. Every write
// stores the whole file at once (safely, see SafeFile.h); lines that are
// neither a section nor a key are not kept.
class IniFile {
public:
    // Reads the file when it exists; a missing file starts empty and is not created.
    explicit IniFile(std::string path);

    const std::string& Path() const { return path_; }

    // The value as stored, or nothing when the section or key is missing.
    std::optional<std::string> ReadValue(const std::string& section, const std::string& key) const;
    // The value with one pair of matching outer quotes (" or ') removed; the default when missing.
    std::string ReadString(const std::string& section, const std::string& key, const std::string& fallback) const;

    // Sets the key (appending the section or key when missing) and writes the whole file.
    // Raises StreamError when the file cannot be written; the value stays set in memory.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    // Sets every key as WriteString does and writes the file once: whatever cuts
    // the write off, the file on disk holds either all of them or none.
    void WriteStrings(const std::vector<IniValue>& values);

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };

    void Load();
    void Set(const IniValue& value);
    void Save() const;
    Section* FindSection(const std::string& name);
    const Section* FindSection(const std::string& name) const;

    std::string path_;
    std::vector<Section> sections_;
};

}  // namespace borvik
