/*
 * Checks the string list in its sorted mode, where the list and not the caller decides positions.
 * Texts are compared without regard to case, and the duplicates setting decides whether an equal
 * text is kept, ignored or refused. Switching the mode on sorts what is already there.
 */
#include "platform/data/StringList.h"
#include "support/ListTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SortedStringList, KeepsOrderWithoutRegardToCaseAndFindsTheFirstEqual)
{
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(TDuplicates::dupAccept);
    for (const char* text : {"delta", "Alfa", "charlie", "BRAVO", "alfa"})
        list.Add(text);
    // "alfa" was added after "Alfa" yet stands before it: a new text goes in front of its equals.
    EXPECT_EQ(ListTexts(list), (std::vector<std::string>{"alfa", "Alfa", "BRAVO", "charlie", "delta"}));
    int index = -1;
    EXPECT_TRUE(list.Find("ALFA", index));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(list.Find("beta", index));
    // After a failed search the index is where the text would go: "beta" belongs after the two
    // alfas, at 2.
    EXPECT_EQ(index, 2);
    EXPECT_EQ(list.IndexOf("Charlie"), 3);
    EXPECT_EQ(list.IndexOf("echo"), -1);
}

TEST(SortedStringList, DuplicatesAreIgnoredOrRefusedAsTheListSays)
{
    TStringList ignoring;
    // No duplicates setting is chosen here, so this also fixes ignoring as the default. Add then
    // returns the index of the entry already held.
    ignoring.SetSorted(true);
    ignoring.Add("uno");
    EXPECT_EQ(ignoring.Add("UNO"), 0);
    EXPECT_EQ(ignoring.Count(), 1);

    TStringList refusing(true);
    refusing.SetSorted(true);
    refusing.SetDuplicates(TDuplicates::dupError);
    refusing.AddObject("uno", new TObject);
    try {
        refusing.AddObject("Uno", nullptr);
        FAIL() << "a duplicate was accepted";
    } catch (const EStringListError& error) {
        EXPECT_EQ(error.Message(), "String list does not allow duplicates");
    }
    EXPECT_EQ(refusing.Count(), 1);
}

TEST(SortedStringList, RefusesPositionalChangesAndSortsWhenSwitchedOn)
{
    TStringList list;
    list.Add("b");
    list.Add("a");
    list.Add("B");
    list.SetSorted(true);
    EXPECT_EQ(ListTexts(list), (std::vector<std::string>{"a", "b", "B"}));
    EXPECT_THROW(list.Insert(0, "z"), EStringListError);
    EXPECT_THROW(list.SetString(0, "z"), EStringListError);
    EXPECT_EQ(ListTexts(list), (std::vector<std::string>{"a", "b", "B"}));
}

} // namespace
