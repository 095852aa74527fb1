/*
 * Checks how appFormatLocalized fills the %s conversions of a text from a list of arguments, and
 * how it cuts the result to a given size.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "Config/VoLocalizeFormat.h"

namespace
{

// Size may be at most 64, the room in Buffer; a smaller value makes the formatter cut earlier.
std::string Formatted(const char* Text, std::initializer_list<const char*> Args, int32_t Size = 64)
{
    char Buffer[64];
    return appFormatLocalized(Buffer, Size, Text, Args);
}

// A localised text is outside input: only its %s are filled, and never beyond the texts given.
TEST(LocalizeFormat, OnlyGivenTextsFillTheTextsConversions)
{
    const struct
    {
        const char* Text;
        std::initializer_list<const char*> Args;
        const char* Expected;
    } Cases[] = {
        {"Can't create %s: class %s is abstract", {"Box", "Shape"}, "Can't create Box: class Shape is abstract"},
        {"Abstract", {"Box", "Shape"}, "Abstract"},
        {"%s and %s and %s", {"one"}, "one and %s and %s"},
        {"%d %n %x %", {"unused"}, "%d %n %x %"},
        {"100%% of %s", {"it"}, "100% of it"},
        {"[%s]", {nullptr}, "[]"},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(Formatted(Case.Text, Case.Args), Case.Expected) << Case.Text;
}

TEST(LocalizeFormat, TheResultIsCutToTheBuffer)
{
    // The size counts the closing zero: 6 leaves five characters of "head tail", so "head ", and 1
    // leaves none.
    EXPECT_EQ(Formatted("%s tail", {"head"}, 6), "head ");
    EXPECT_EQ(Formatted("anything", {}, 1), "");
}

} // namespace
