#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

// One entry of a TOwnedList: its text and the object it owns, if any.
template <class T> struct TOwnedEntry {
    std::string Text;
    std::unique_ptr<T> Object;
};

// Ordered list of texts, each with an optional object of type T that the
// list owns. Duplicates are allowed and the order is the order of insertion.
// An object lives as long as its entry (Delete, Clear, the list's end);
// others borrow it typed through Object. The allocator is the entries' (a
// seam for tests).
template <class T, class Allocator = std::allocator<TOwnedEntry<T>>> class TOwnedList {
public:
    using Entry = TOwnedEntry<T>;

    TOwnedList() = default;
    TOwnedList(TOwnedList&&) noexcept = default;
    TOwnedList& operator=(TOwnedList&&) noexcept = default;

    int Count() const { return static_cast<int>(entries_.size()); }
    bool Empty() const { return entries_.empty(); }
    const std::string& operator[](int index) const { return entries_.at(index).Text; }
    // The object of entry index; nullptr for an entry without one.
    T* Object(int index) const { return entries_.at(index).Object.get(); }

    // Appends an entry without an object; gives its index.
    int Add(std::string text) { return Add(std::move(text), nullptr); }
    // Appends an entry owning object; gives its index. The entry owns the
    // object before it is inserted, so an insert that fails destroys it.
    int Add(std::string text, std::unique_ptr<T> object)
    {
        entries_.push_back(Entry{std::move(text), std::move(object)});
        return Count() - 1;
    }
    // Removes entry index and destroys its object.
    void Delete(int index)
    {
        (void)entries_.at(index);
        entries_.erase(entries_.begin() + index);
    }
    void Clear() { entries_.clear(); }

    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<Entry, Allocator> entries_;
};
