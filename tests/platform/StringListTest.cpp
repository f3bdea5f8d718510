/*
 * Covers the plain string list: splitting a text into lines, owning or borrowing objects, and
 * searching by text. Ownership is chosen in the constructor and observed through Counted, which
 * tracks live objects in an int of the test.
 */
#include "platform/data/StringList.h"

#include <gtest/gtest.h>

namespace {

struct Counted : TObject {
    explicit Counted(int& alive) : alive(alive) { ++alive; }
    ~Counted() override { --alive; }
    int& alive;
};

TEST(StringList, SetTextSplitsAtEveryLineBreakKindAndStopsAtNul)
{
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // A "\r\n" pair is one break, so "a\r\r\nb" has two breaks and one empty line between them. A
    // break at the very end starts no further line.
    const std::vector<Case> cases = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"a\r\n", {"a"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {std::string("a\nb\0c\nd", 7), {"a", "b"}},
    };
    for (const Case& c : cases) {
        TStringList list;
        list.SetText(c.text);
        std::vector<std::string> got;
        for (const auto& entry : list)
            got.push_back(entry.Text);
        EXPECT_EQ(got, c.lines) << "text: " << c.text;
    }
}

TEST(StringList, OwningListDeletesItsObjectsAndBorrowingListDoesNot)
{
    int alive = 0;
    {
        TStringList owner(true);
        owner.AddObject("a", new Counted(alive));
        owner.AddObject("b", new Counted(alive));
        // Declared after owner, so it is destroyed first. Had it deleted the objects too, they
        // would be destroyed twice.
        TStringList borrower;
        borrower.Assign(owner);
        EXPECT_EQ(borrower.Objects(1), owner.Objects(1));
        owner.Delete(0);
        // From here borrower's first entry still points to the destroyed object and must not be
        // followed.
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 0);
}

TEST(StringList, IndexOfIgnoresAsciiCaseAndFindsTheFirstDuplicate)
{
    TStringList list;
    list.Add("Main");
    list.Add("main");
    EXPECT_EQ(list.IndexOf("MAIN"), 0);
    EXPECT_EQ(list.IndexOf("mai"), -1);
}

} // namespace
