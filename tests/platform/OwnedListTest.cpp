/*
 * Checks a list of texts in which an entry may own an object, by counting how many objects are
 * alive at each step. Counted keeps that count in an int of the test, and picture() turns a list
 * into plain strings so that order and ownership can be compared at once. The second test swaps in
 * RefusingAllocator to make an insert fail on demand and checks that neither the object nor the
 * list suffers.
 */
#include "platform/data/OwnedList.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Counts the live objects of one test.
struct Counted {
    // In the body, alive names the parameter, which refers to the same int as the member. That int
    // must outlive every object counted in it, which is why the tests declare it outside the block
    // that holds the list.
    Counted(int& alive, int id) : alive(alive), id(id) { ++alive; }
    ~Counted() { --alive; }
    int& alive;
    int id;
};

// "text" or "text:id" per entry.
template <class List> std::vector<std::string> picture(const List& list)
{
    std::vector<std::string> got;
    for (int i = 0; i < list.Count(); ++i) {
        const Counted* object = list.Object(i);
        // An entry without an object gives the bare text, so an empty text with object 3 reads
        // ":3" and cannot be mistaken for a missing object.
        got.push_back(list[i] + (object ? ":" + std::to_string(object->id) : ""));
    }
    return got;
}

TEST(OwnedList, KeepsInsertionOrderAndDuplicatesAndOwnsItsObjects)
{
    int alive = 0;
    {
        TOwnedList<Counted> list;
        EXPECT_TRUE(list.Empty());
        EXPECT_EQ(list.Add("b", std::make_unique<Counted>(alive, 1)), 0);
        EXPECT_EQ(list.Add("a"), 1);
        EXPECT_EQ(list.Add("b", std::make_unique<Counted>(alive, 2)), 2);
        EXPECT_EQ(list.Add("", std::make_unique<Counted>(alive, 3)), 3);
        EXPECT_EQ(list.Add("a"), 4);
        EXPECT_EQ(picture(list), (std::vector<std::string>{"b:1", "a", "b:2", ":3", "a"}));
        EXPECT_EQ(alive, 3);

        // Deleting an entry destroys its object and no other.
        list.Delete(2);
        EXPECT_EQ(alive, 2);
        // After the first deletion the entries are b:1, a, :3, a, so index 3 is the last "a". It
        // owns nothing, and the count stays at 2. Three entries remain, which makes 3 the first
        // index out of range.
        list.Delete(3);
        EXPECT_EQ(picture(list), (std::vector<std::string>{"b:1", "a", ":3"}));
        EXPECT_THROW(list.Delete(3), std::out_of_range);
        EXPECT_THROW(list.Delete(-1), std::out_of_range);
        EXPECT_THROW((void)list.Object(3), std::out_of_range);
        EXPECT_EQ(alive, 2);

        // A moved list takes its objects along.
        TOwnedList<Counted> moved = std::move(list);
        EXPECT_EQ(picture(moved), (std::vector<std::string>{"b:1", "a", ":3"}));
        EXPECT_EQ(alive, 2);
        moved.Clear();
        EXPECT_EQ(alive, 0);
        EXPECT_TRUE(moved.Empty());

        moved.Add("c", std::make_unique<Counted>(alive, 4));
    }
    // The list's end destroys what it still holds.
    EXPECT_EQ(alive, 0);
}

// Refuses every allocation while refuse is set.
template <class T> struct RefusingAllocator {
    using value_type = T;
    // Static, so a test can switch it without reaching the allocator inside the list. Each T has
    // its own flag, and it stays set until cleared, so it must be reset before anything else uses
    // this type.
    static inline bool refuse = false;

    RefusingAllocator() = default;
    // Containers may rebind an allocator to another type, which needs this implicit conversion.
    template <class U> RefusingAllocator(const RefusingAllocator<U>&) // NOLINT(google-explicit-constructor)
    {}
    T* allocate(std::size_t n)
    {
        if (refuse)
            throw std::bad_alloc();
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) { std::allocator<T>().deallocate(p, n); }
    // Instances hold no state, so memory taken through one may be released through another.
    template <class U> bool operator==(const RefusingAllocator<U>&) const { return true; }
};

TEST(OwnedList, AnInsertThatFailsDestroysTheObjectAndLeavesTheListAsItWas)
{
    using List = TOwnedList<Counted, RefusingAllocator<TOwnedEntry<Counted>>>;
    int alive = 0;
    {
        List list;
        RefusingAllocator<TOwnedEntry<Counted>>::refuse = true;
        // make_unique does not go through this allocator, so the object already exists when the
        // list is refused room for its entry. The count must therefore come back to 0.
        EXPECT_THROW(list.Add("a", std::make_unique<Counted>(alive, 1)), std::bad_alloc);
        RefusingAllocator<TOwnedEntry<Counted>>::refuse = false;
        EXPECT_EQ(alive, 0) << "the refused object is not leaked";
        EXPECT_TRUE(list.Empty());

        // With entries held: inserts go on while the room lasts; the first
        // one that must allocate fails and changes nothing.
        list.Add("a", std::make_unique<Counted>(alive, 1));
        list.Add("b");
        std::vector<std::string> kept = {"a:1", "b"};
        RefusingAllocator<TOwnedEntry<Counted>>::refuse = true;
        bool refused = false;
        // How much room the list keeps in reserve is not assumed. The limit of 100 only ends the
        // loop if no insert is ever refused, and the check on refused then fails.
        for (int id = 2; id < 100 && !refused; ++id) {
            try {
                list.Add("a", std::make_unique<Counted>(alive, id));
                // Reached only when Add returned, so kept never includes the refused entry.
                kept.push_back("a:" + std::to_string(id));
            } catch (const std::bad_alloc&) {
                refused = true;
            }
        }
        RefusingAllocator<TOwnedEntry<Counted>>::refuse = false;
        EXPECT_TRUE(refused);
        EXPECT_EQ(picture(list), kept);
        // One less than the entries because "b" owns no object.
        EXPECT_EQ(alive, list.Count() - 1);
    }
    EXPECT_EQ(alive, 0);
}

} // namespace
