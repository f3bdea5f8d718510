/*
 * Checks the read-only INI reader against small texts held in memory. Each test builds a reader
 * through parse and then asks it for values, key names, section names or raw lines. Together they
 * fix the dialect: section and key names ignore case but keep their blanks, comments and headers
 * count only from the first column, and writing throws.
 */
#include "base/UIniFileRes.h"

#include "platform/Exception.h"
#include "support/ListTexts.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The line list dies on return, so the reader must not depend on it afterwards.
std::unique_ptr<TIniFileRes> parse(std::string_view text)
{
    TStringList lines;
    lines.SetText(text);
    return std::make_unique<TIniFileRes>(lines);
}

TEST(IniFileRes, TheDialectOfTheServerFiles)
{
    // "x=1" stands before the first header and belongs to no section. The comment and the blank
    // line are dropped, and "k=v=w" splits at its first "=". "A" and "a" are listed as two
    // sections, although a lookup by either name stops at the first.
    auto ini = parse("x=1\r\n[A]\r\n; c\r\n\r\nk=v=w\r\n[a]\r\nk=2");
    EXPECT_EQ(ini->GetValue("a", "K", "d"), "v=w"); // first of 'A' and 'a'
    TStringList names;
    ini->GetSectionNames(names);
    EXPECT_EQ(ListTexts(names), (std::vector<std::string>{"A", "a"}));
    TStringList lines;
    ini->GetSectionLines("A", lines);
    EXPECT_EQ(ListTexts(lines), (std::vector<std::string>{"k=v=w"}));
    EXPECT_EQ(ini->GetValue("", "x", "none"), "none"); // no section holds it
    EXPECT_EQ(ini->FileName(), "");
}

TEST(IniFileRes, KeysAndValuesAreVerbatim)
{
    // Nothing is trimmed on either side of "=". "K2=" is present with an empty value, so it gives
    // the empty text and not the default.
    auto ini = parse("[S]\nk = v\n  spaced=  a b  \nK2=\n=nameless\ntext\n");
    const struct {
        const char* key;
        const char* expected;
    } cases[] = {
        {"k", "def"}, // the name is 'k ' with its blank
        {"k ", " v"}, {"K ", " v"},     {"spaced", "def"}, {"  spaced", "  a b  "},
        {"k2", ""},   {"", "nameless"}, {"text", "def"}, // a line without "=" never matches
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini->GetValue("s", c.key, "def"), c.expected) << '"' << c.key << '"';
    EXPECT_EQ(ini->ReadString("S", "k ", "def"), " v");
    TStringList keys;
    ini->GetKeyNames("S", keys);
    // The two empty names come from "=nameless" and from "text", which has no "=" but is still
    // listed.
    EXPECT_EQ(ListTexts(keys), (std::vector<std::string>{"k ", "  spaced", "K2", "", ""}));
}

TEST(IniFileRes, HeadersCommentsAndOrdinaryLines)
{
    // A header needs "[" in the first column and a closing "]", so "[B" is an ordinary line of
    // main. "[]" opens a section whose name is empty.
    auto ini = parse("[main]\n"
                     "  [B]\n" // a blank first: an ordinary line
                     "[B\n"
                     " ; not a comment\n"
                     "# not a comment either\n"
                     "[ a ]\n"
                     "k=1\n"
                     "[]\n"
                     "e=2\n"
                     "[last]");
    TStringList lines;
    ini->GetSectionLines("MAIN", lines);
    EXPECT_EQ(ListTexts(lines),
              (std::vector<std::string>{"  [B]", "[B", " ; not a comment", "# not a comment either"}));
    EXPECT_EQ(ini->GetValue(" A ", "k", ""), "1");
    EXPECT_EQ(ini->GetValue("a", "k", "none"), "none"); // names are not trimmed
    // An empty section name finds "[]" here; without such a header it finds nothing, not even the
    // lines before the first section.
    EXPECT_EQ(ini->GetValue("", "e", ""), "2");
    TStringList names;
    ini->ReadSections(names);
    EXPECT_EQ(ListTexts(names), (std::vector<std::string>{"main", " a ", "", "last"}));
    EXPECT_FALSE(ini->SectionExists("last")); // listed, but holds no line
    EXPECT_TRUE(ini->SectionExists("main"));
}

TEST(IniFileRes, SectionTestsCountKeyNames)
{
    auto ini = parse("[T]\ntext\n[V]\nk=v\n");
    EXPECT_TRUE(ini->SectionExists("t")); // one empty name counts
    TStringList keys;
    ini->ReadSection("T", keys);
    EXPECT_EQ(ListTexts(keys), (std::vector<std::string>{""}));
    EXPECT_TRUE(ini->ValueExists("v", "K"));
    EXPECT_FALSE(ini->ValueExists("v", "x"));
    EXPECT_FALSE(ini->ValueExists("missing", "k"));
}

TEST(IniFileRes, EmptyOrOddInput)
{
    // The length 15 takes in the zero byte and the text after it. That byte ends the reading, so
    // section T is never seen, while "k=1" before it is kept. A lone carriage return ends a line.
    const std::string inputs[] = {
        "", "\r\n", "no sections=1\n", std::string("[S]\nk=1\0[T]\nj=2", 15), "[S]\rk=cr\r", "[S]\r\n\r\n"};
    for (const std::string& text : inputs) {
        auto ini = parse(text);
        EXPECT_EQ(ini->GetValue("T", "j", "d"), "d") << testing::PrintToString(text);
    }
    EXPECT_EQ(parse("[S]\rk=cr\r")->GetValue("S", "k", ""), "cr");
    EXPECT_EQ(parse(std::string("[S]\nk=1\0[T]\nj=2", 15))->GetValue("S", "k", ""), "1");
    TStringList names;
    // The old entry shows that the list is emptied before it is filled, even when there are no
    // sections.
    names.Add("stale");
    parse("")->GetSectionNames(names);
    EXPECT_EQ(names.Count(), 0);
}

TEST(IniFileRes, ReadingIsTypedThroughTheValue)
{
    // A blank before the number is accepted, but one after it makes the text no integer and gives
    // the default. "$1F" is read as hexadecimal, 31.
    auto ini = parse("[S]\nn= 12\nm=12 \nh=$1F\nb=1\n");
    EXPECT_EQ(ini->ReadInteger("S", "n", -1), 12);
    EXPECT_EQ(ini->ReadInteger("S", "m", -1), -1);
    EXPECT_EQ(ini->ReadInteger("S", "h", -1), 31);
    EXPECT_TRUE(ini->ReadBool("S", "b", false));
    EXPECT_TRUE(ini->ReadBool("S", "missing", true));
}

TEST(IniFileRes, WritingIsNotSupported)
{
    auto ini = parse("[S]\nk=v\n");
    EXPECT_THROW(ini->WriteString("S", "k", "x"), EAbstractError);
    EXPECT_THROW(ini->WriteInteger("S", "k", 1), EAbstractError);
    EXPECT_THROW(ini->WriteBool("S", "k", true), EAbstractError);
    EXPECT_THROW(ini->EraseSection("S"), EAbstractError);
    EXPECT_THROW(ini->DeleteKey("S", "k"), EAbstractError);
    EXPECT_THROW(ini->UpdateFile(), EAbstractError);
    // The refused calls must leave the content as it was.
    EXPECT_EQ(ini->GetValue("S", "k", ""), "v");
}

TEST(IniFileRes, SectionNamesLendTheLineLists)
{
    TStringList names;
    {
        auto ini = parse("[A]\nx=1\ny=2\n[B]\n");
        ini->GetSectionNames(names);
        // The object beside each name is the reader's own line list, not a copy, so it may be used
        // only while the reader lives.
        auto* lines = dynamic_cast<TStringList*>(names.Objects(0));
        ASSERT_NE(lines, nullptr);
        EXPECT_EQ(ListTexts(*lines), (std::vector<std::string>{"x=1", "y=2"}));
        EXPECT_FALSE(names.OwnsObjects());
    }
    // The reader freed its lists; the copy only borrowed them.
    EXPECT_EQ(names.Count(), 2);
}

} // namespace
