#pragma once

#include "platform/Exception.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Base of every object that can be attached to a string list entry.
class TObject {
public:
    virtual ~TObject() = default;
};

// Event handler that receives the object that fired it.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// A sorted list refused a duplicate ("String list does not allow duplicates")
// or an operation that would break its order.
GD_DECLARE_EXCEPTION(EStringListError, Exception)
// A position outside a list.
GD_DECLARE_EXCEPTION(EListError, Exception)

// What a sorted list does with a text it already holds.
enum class TDuplicates { dupIgnore, dupAccept, dupError };

// Ordered list of texts, each with an optional attached object. Duplicates
// are allowed and the order is the order of insertion. When OwnsObjects is
// set the list deletes its attached objects on Delete, Clear and destruction;
// otherwise it only borrows them. A list is itself an object, so a list of
// lists can be attached (the server ini reader's sections). A Sorted list
// keeps its texts in order, compared without regard to the case of ASCII
// letters, and treats a text it already holds as Duplicates says.
class TStringList : public TObject {
public:
    struct Entry {
        std::string Text;
        TObject* Object = nullptr;
    };

    explicit TStringList(bool ownsObjects = false) : ownsObjects_(ownsObjects) {}
    ~TStringList() override { Clear(); }
    TStringList(const TStringList&) = delete;
    TStringList& operator=(const TStringList&) = delete;

    bool OwnsObjects() const { return ownsObjects_; }
    void SetOwnsObjects(bool owns) { ownsObjects_ = owns; }

    int Count() const { return static_cast<int>(entries_.size()); }
    bool Empty() const { return entries_.empty(); }
    const std::string& operator[](int index) const { return entries_.at(index).Text; }
    const std::string& Strings(int index) const { return entries_.at(index).Text; }
    void SetString(int index, std::string text);
    TObject* Objects(int index) const { return entries_.at(index).Object; }
    // Replaces the attached object; an owned previous one is deleted.
    void SetObject(int index, TObject* object);

    int Add(std::string text) { return AddObject(std::move(text), nullptr); }
    int AddObject(std::string text, TObject* object);
    void Insert(int index, std::string text, TObject* object = nullptr);
    void Delete(int index);
    void Clear();
    // Hands the attached object over to the caller without deleting it.
    TObject* TakeObject(int index);

    // First entry equal to text, ignoring the case of ASCII letters; -1 when none.
    int IndexOf(std::string_view text) const;
    // First entry whose attached object is object; -1 when none.
    int IndexOfObject(const TObject* object) const;

    // Sorting: setting Sorted sorts the list (stably); Insert and SetString
    // on a sorted list raise EStringListError.
    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted);
    TDuplicates Duplicates() const { return duplicates_; }
    void SetDuplicates(TDuplicates duplicates) { duplicates_ = duplicates; }
    // Binary search of a sorted list: true when found, index = the first
    // equal entry or where text would go.
    bool Find(std::string_view text, int& index) const;

    // Copies texts and object pointers (the copy borrows the objects).
    void Assign(const TStringList& other);

    // Splits at CR LF, lone CR and lone LF; a NUL byte ends the text and a
    // line break at the very end adds no empty line.
    void SetText(std::string_view text);
    // The lines, each followed by CR LF.
    std::string Text() const;

    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
    bool ownsObjects_;
    bool sorted_ = false;
    TDuplicates duplicates_ = TDuplicates::dupIgnore;
};
