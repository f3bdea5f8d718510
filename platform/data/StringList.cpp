/*
 * Keeps texts and their attached objects in one vector, in insertion order or sorted. While the
 * sorted flag is set, AddObject and IndexOf rely on the binary search in Find, so whatever changes
 * the texts must preserve the order: Insert and SetString refuse, and Assign sorts again. The
 * ownership flag decides whether dropping an entry or replacing its object also deletes that
 * object.
 */
#include "platform/data/StringList.h"

#include "platform/SysUtils.h"

#include <algorithm>

void TStringList::SetObject(int index, TObject* object)
{
    Entry& entry = entries_.at(index);
    // Storing the pointer already held must not delete it, or the entry would keep a dangling
    // object.
    if (ownsObjects_ && entry.Object != object)
        delete entry.Object;
    entry.Object = object;
}

int TStringList::AddObject(std::string text, TObject* object)
{
    if (!sorted_) {
        entries_.push_back(Entry{std::move(text), object});
        return Count() - 1;
    }
    int index = 0;
    if (Find(text, index)) {
        // The existing entry keeps its own object; the one passed in is not stored.
        if (duplicates_ == TDuplicates::dupIgnore)
            return index;
        if (duplicates_ == TDuplicates::dupError)
            throw EStringListError("String list does not allow duplicates");
    }
    // Find has left index at the insertion point, which with accepted duplicates lies in front of
    // the equal entries.
    entries_.insert(entries_.begin() + index, Entry{std::move(text), object});
    return index;
}

void TStringList::SetString(int index, std::string text)
{
    if (sorted_)
        throw EStringListError("Operación no permitida en una lista ordenada");
    entries_.at(index).Text = std::move(text);
}

void TStringList::SetSorted(bool sorted)
{
    // Clearing the flag leaves the entries in their present order.
    if (sorted && !sorted_) {
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const Entry& a, const Entry& b) { return CompareText(a.Text, b.Text) < 0; });
    }
    sorted_ = sorted;
}

bool TStringList::Find(std::string_view text, int& index) const
{
    // Lower bound: the first entry not below text, so that with accepted
    // duplicates the first equal one is found.
    int low = 0;
    // With a, b, b, c and the text B, high falls from 4 to 2 to 1, then low rises to 1: the first
    // b.
    int high = Count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (CompareText(entries_[middle].Text, text) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    index = low;
    return low < Count() && CompareText(entries_[low].Text, text) == 0;
}

void TStringList::Insert(int index, std::string text, TObject* object)
{
    if (sorted_)
        throw EStringListError("Operación no permitida en una lista ordenada");
    // A position outside the list appends instead of raising.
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
    // With the pointer cleared, a later Delete or Clear has nothing to delete here.
    entry.Object = nullptr;
    return object;
}

int TStringList::IndexOf(std::string_view text) const
{
    if (sorted_) {
        int index = 0;
        return Find(text, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i) {
        if (CompareText(entries_[i].Text, text) == 0)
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
    if (sorted_) {
        // SetSorted sorts only on a change from false to true, so the flag is dropped first.
        sorted_ = false;
        SetSorted(true);
    }
}

void TStringList::SetText(std::string_view text)
{
    Clear();
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            Add(std::string(text.substr(start)));
            break;
        }
        Add(std::string(text.substr(start, end - start)));
        start = end + 1;
        // CR LF counts as one break: in "a\r\nb" the CR at 1 moves start to 2, and the LF there
        // moves it to 3.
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
