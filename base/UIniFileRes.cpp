/*
 * Splits ini text into a list of section names, each with its own list of lines attached as the
 * entry's object, and answers reads from those lists. The constructor parses once; lookups then
 * scan in text order, first the sections and then the lines, with no index. The Read overrides
 * only forward to the Get methods, which hold the logic.
 */
#include "base/UIniFileRes.h"

#include "platform/SysUtils.h"

#include <memory>

namespace {

// The text before the line's first "=" ("" when it has none).
std::string namePart(const std::string& line)
{
    std::size_t eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

} // namespace

TIniFileRes::TIniFileRes(const TStringList& lines) : Sections(true)
{
    ParseLines(lines);
}

TIniFileRes::~TIniFileRes()
{
    ClearSections();
}

void TIniFileRes::ParseLines(const TStringList& lines)
{
    ClearSections();
    // Lines before the first header belong to no section and are dropped.
    TStringList* current = nullptr;
    for (const auto& entry : lines) {
        const std::string& line = entry.Text;
        // A comment needs its ";" in the first column; " ;x" is kept as a line of the section.
        if (line.empty() || line[0] == ';')
            continue;
        // The brackets must enclose the whole line: "[a] " with a blank at the end is an ordinary
        // line, while "[]" opens a section with an empty name.
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            current = AddSection(line.substr(1, line.size() - 2));
            continue;
        }
        if (current)
            current->Add(line);
    }
}

TStringList* TIniFileRes::AddSection(const std::string& name)
{
    // Held until the list has taken it, so running out of memory leaks nothing.
    auto lines = std::make_unique<TStringList>();
    Sections.AddObject(name, lines.get());
    return lines.release();
}

void TIniFileRes::ClearSections()
{
    // Sections was built as the owner of its objects, so this frees the line lists too, and
    // pointers from findSection are invalid afterwards.
    Sections.Clear();
}

const TStringList* TIniFileRes::findSection(const std::string& name) const
{
    for (const auto& entry : Sections) {
        if (SameText(entry.Text, name))
            return static_cast<const TStringList*>(entry.Object);
    }
    return nullptr;
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): section, key, default as every ini read
std::string TIniFileRes::GetValue(const std::string& section, const std::string& key,
                                  const std::string& defaultValue) const
{
    const TStringList* lines = findSection(section);
    if (!lines)
        return defaultValue;
    for (const auto& entry : *lines) {
        std::size_t eq = entry.Text.find('=');
        // Nothing is trimmed, so "a =1" does not answer to "a". A line "a=" counts as found and
        // gives the empty text, not the default.
        if (eq != std::string::npos && SameText(std::string_view(entry.Text).substr(0, eq), key))
            return entry.Text.substr(eq + 1);
    }
    return defaultValue;
}

void TIniFileRes::GetKeyNames(const std::string& section, TStringList& target) const
{
    // Cleared before the lookup, so an unknown section leaves target empty instead of with old
    // entries.
    target.Clear();
    if (const TStringList* lines = findSection(section)) {
        for (const auto& entry : *lines)
            target.Add(namePart(entry.Text));
    }
}

void TIniFileRes::GetSectionNames(TStringList& target) const
{
    // The attached line lists stay this object's property, so target must not use them after it is
    // gone.
    target.Assign(Sections);
}

void TIniFileRes::GetSectionLines(const std::string& section, TStringList& target) const
{
    target.Clear();
    if (const TStringList* lines = findSection(section)) {
        for (const auto& entry : *lines)
            target.Add(entry.Text);
    }
}

std::string TIniFileRes::ReadString(const std::string& section, const std::string& ident,
                                    const std::string& defaultValue) const
{
    return GetValue(section, ident, defaultValue);
}

void TIniFileRes::ReadSection(const std::string& section, TStringList& target) const
{
    GetKeyNames(section, target);
}

void TIniFileRes::ReadSections(TStringList& target) const
{
    GetSectionNames(target);
}

void TIniFileRes::ReadSectionValues(const std::string& section, TStringList& target) const
{
    GetSectionLines(section, target);
}
