/*
 * Keeps an ordered list of texts, each with an optional object pointer, and turns it to and from
 * multi-line text. Whether the list deletes its objects hangs on ownsObjects_, which replacing,
 * deleting, clearing and copying all consult. Lookups are linear and give the first match or -1.
 */
#include "platform/StringList.h"

#include <algorithm>
#include <cctype>

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values other than
// EOF, which bytes above 127 could otherwise be.
bool sameAsciiText(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

} // namespace

void TStringList::SetObject(int index, TObject* object)
{
    Entry& entry = entries_.at(index);
    // Setting the object already held must not delete it, or the entry would keep a dangling
    // pointer.
    if (ownsObjects_ && entry.Object != object)
        delete entry.Object;
    entry.Object = object;
}

int TStringList::AddObject(std::string text, TObject* object)
{
    entries_.push_back(Entry{std::move(text), object});
    return Count() - 1;
}

void TStringList::Insert(int index, std::string text, TObject* object)
{
    // An index out of range appends instead of failing.
    if (index < 0 || index > Count())
        index = Count();
    entries_.insert(entries_.begin() + index, Entry{std::move(text), object});
}

void TStringList::Delete(int index)
{
    Entry& entry = entries_.at(index);
    if (ownsObjects_)
        delete entry.Object;
    entries_.erase(entries_.begin() + index);
}

void TStringList::Clear()
{
    if (ownsObjects_) {
        for (Entry& entry : entries_)
            delete entry.Object;
    }
    entries_.clear();
}

TObject* TStringList::TakeObject(int index)
{
    Entry& entry = entries_.at(index);
    TObject* object = entry.Object;
    // Emptying the slot passes ownership to the caller: a later Delete or Clear then deletes null,
    // which does nothing.
    entry.Object = nullptr;
    return object;
}

int TStringList::IndexOf(std::string_view text) const
{
    for (int i = 0; i < Count(); ++i) {
        if (sameAsciiText(entries_[i].Text, text))
            return i;
    }
    return -1;
}

int TStringList::IndexOfObject(const TObject* object) const
{
    for (int i = 0; i < Count(); ++i) {
        if (entries_[i].Object == object)
            return i;
    }
    return -1;
}

void TStringList::Assign(const TStringList& other)
{
    if (&other == this)
        return;
    Clear();
    entries_ = other.entries_;
    if (ownsObjects_) {
        // A copy never owns what the other list holds.
        for (Entry& entry : entries_)
            entry.Object = nullptr;
    }
}

void TStringList::SetText(std::string_view text)
{
    Clear();
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);
    std::size_t start = 0;
    // "a\r\n\nb" gives "a", "" and "b"; a break at the very end adds no empty entry.
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            Add(std::string(text.substr(start)));
            break;
        }
        Add(std::string(text.substr(start, end - start)));
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
    }
}

std::string TStringList::Text() const
{
    std::string result;
    for (const Entry& entry : entries_) {
        result += entry.Text;
        result += "\r\n";
    }
    return result;
}
