/*
 * Keeps the INI file as an ordered list of sections, each an ordered list of key-value entries,
 * read once by the constructor. Lookups compare names through SameIgnoringCase and take the first
 * match. Writes change the lists through Set, then Save renders the whole text and hands it to
 * ReplaceFileContent, so order on disk follows first appearance and additions go at the end.
 */
#include "IniFile.h"

#include "FileUtils.h"
#include "SafeFile.h"
#include "Stream.h"

#include <algorithm>
#include <cctype>
#include <fstream>

namespace borvik {

namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    // Lengths must match first; bytes are compared through tolower on unsigned values, so bytes
    // above 127 are never passed as negative numbers.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

std::string Trim(const std::string& text)
{
    auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return "";
    auto last = text.find_last_not_of(" \t\r\n");
    // Strips blanks, tabs, CR and LF from both ends; a text made only of those gives "".
    return text.substr(first, last - first + 1);
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path))
{
    Load();
}

void IniFile::Load()
{
    std::ifstream in(path_, std::ios::binary);
    if (!in)
        return;
    std::string line;
    Section* current = nullptr;
    while (std::getline(in, line)) {
        std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#')
            continue;
        // A line that starts with "[" and ends with "]" names a section; a repeated name, in any
        // letter case, continues the earlier section instead of adding one.
        if (trimmed.front() == '[' && trimmed.back() == ']') {
            std::string name = Trim(trimmed.substr(1, trimmed.size() - 2));
            current = FindSection(name);
            if (!current) {
                sections_.push_back(Section {name, {}});
                // current points into sections_; a push may move the vector's elements, so current
                // is taken again from back() right after each push.
                current = &sections_.back();
            }
            continue;
        }
        auto equals = trimmed.find('=');
        // Keys before any section header and lines with an empty key, such as "=x", are dropped.
        if (!current || equals == std::string::npos || equals == 0)
            continue;  // not a key of a section: not kept
        std::string key = Trim(trimmed.substr(0, equals));
        std::string value = Trim(trimmed.substr(equals + 1));
        auto found = std::find_if(current->entries.begin(), current->entries.end(),
                                  [&](const Entry& e) { return SameIgnoringCase(e.key, key); });
        if (found == current->entries.end())
            current->entries.push_back(Entry {key, value});
        // A key given twice keeps its first value, as readers find the first one.
    }
}

void IniFile::Save() const
{
    std::string text;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        // A blank line goes before each section but the first, and none follows the last.
        if (i > 0)
            text += "\n";
        text += "[" + sections_[i].name + "]\n";
        for (const Entry& entry : sections_[i].entries)
            text += entry.key + "=" + entry.value + "\n";
    }
    ReplaceFileContent(path_, text.data(), text.size());
}

IniFile::Section* IniFile::FindSection(const std::string& name)
{
    auto found = std::find_if(sections_.begin(), sections_.end(),
                              [&](const Section& s) { return SameIgnoringCase(s.name, name); });
    return found == sections_.end() ? nullptr : &*found;
}

const IniFile::Section* IniFile::FindSection(const std::string& name) const
{
    return const_cast<IniFile*>(this)->FindSection(name);
}

std::optional<std::string> IniFile::ReadValue(const std::string& section, const std::string& key) const
{
    const Section* found = FindSection(section);
    if (!found)
        return std::nullopt;
    for (const Entry& entry : found->entries)
        if (SameIgnoringCase(entry.key, key))
            return entry.value;
    return std::nullopt;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key, const std::string& fallback) const
{
    std::optional<std::string> value = ReadValue(section, key);
    if (!value)
        return fallback;
    const std::string& v = *value;
    // Quotes come off only when both ends hold the same mark: "x" in double quotes gives x, while
    // 'x" keeps both marks, and a lone quote is kept.
    if (v.size() > 1 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

void IniFile::Set(const IniValue& value)
{
    Section* target = FindSection(value.section);
    if (!target) {
        sections_.push_back(Section {value.section, {}});
        target = &sections_.back();
    }
    auto found = std::find_if(target->entries.begin(), target->entries.end(),
                              [&](const Entry& e) { return SameIgnoringCase(e.key, value.key); });
    if (found == target->entries.end())
        target->entries.push_back(Entry {value.key, value.value});
    else
        found->value = value.value;
}

void IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    WriteStrings({IniValue {section, key, value}});
}

void IniFile::WriteStrings(const std::vector<IniValue>& values)
{
    // A later value for the same section and key in one call overwrites an earlier one, since Set
    // finds the key by then.
    for (const IniValue& value : values)
        Set(value);
    Save();
}

}  // namespace borvik
