// The core's string view: the slices and searches the lexer and the parser
// rely on at the edges of a text, and comparisons that pick one overload
// whichever string type stands on either side.
#include "token/str.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "core_values.hpp"
#include "token/text.hpp"

namespace {

using velk::Str;
using velk::Text;

TEST(Str, SlicesStopAtTheEndAndPastItAreEmpty) {
    const Str text = "r#match";
    struct Case {
        std::size_t from, count;
        std::string_view expected;
    };
    const Case cases[] = {
        {0, Str::npos, "r#match"},
        {2, Str::npos, "match"},
        {2, 3, "mat"},
        {5, 100, "ch"},
        {7, Str::npos, ""},
        {7, 0, ""},
        {8, 1, ""},
        {Str::npos, 1, ""},
    };
    for (const Case& c : cases) {
        const Str slice = text.substr(c.from, c.count);
        EXPECT_EQ(slice, c.expected) << c.from << "," << c.count;
        EXPECT_LE(slice.end(), text.end()) << c.from << "," << c.count;
    }
}

TEST(Str, FindsACharacterFromAPlaceOrSaysItIsNotThere) {
    // A character past the view's end, in the same buffer, must not be found.
    const char buffer[] = "a.b.c!";
    const Str text(buffer, 5);
    struct Case {
        char c;
        std::size_t from, expected;
    };
    const Case cases[] = {
        {'.', 0, 1},         {'.', 1, 1},           {'.', 2, 3},
        {'.', 4, Str::npos}, {'c', 0, 4},           {'!', 0, Str::npos},
        {'a', 5, Str::npos}, {'a', 100, Str::npos}, {'\0', 0, Str::npos},
    };
    for (const Case& c : cases) EXPECT_EQ(text.find(c.c, c.from), c.expected) << c.c << c.from;
    EXPECT_EQ(Str().find('a'), Str::npos);
    EXPECT_EQ(Str("a\0b", 3).find('\0'), 1u);
}

TEST(Str, ComparesByCharactersWithEveryStringTypeOnEitherSide) {
    const char buffer[] = "selfish";
    const Str self(buffer, 4);
    const Text text = "self";
    const std::string string = "self";
    const std::string_view view = "self";

    EXPECT_TRUE(self == "self");
    EXPECT_TRUE("self" == self);
    EXPECT_TRUE(self == Str("self"));
    EXPECT_TRUE(self == text);
    EXPECT_TRUE(text == self);
    EXPECT_TRUE(self == string);
    EXPECT_TRUE(string == self);
    EXPECT_TRUE(self == view);
    EXPECT_TRUE(view == self);
    EXPECT_TRUE(text == view);
    EXPECT_TRUE(view == text);
    EXPECT_TRUE(text == "self");
    EXPECT_TRUE(text == Text("self"));
    EXPECT_TRUE(Text("self") == text);

    // A prefix, a longer text, one character off, embedded zeros.
    EXPECT_TRUE(self != "sel");
    EXPECT_TRUE(self != "selfi");
    EXPECT_TRUE("Self" != self);
    EXPECT_TRUE(text != Text("sel"));
    EXPECT_TRUE(text != Text("Self"));
    EXPECT_TRUE(self != Str(buffer, 7));
    EXPECT_TRUE(Str("a\0b", 3) != Str("a\0c", 3));
    EXPECT_TRUE(Str("a\0b", 3) != "a");
    EXPECT_TRUE(Str() == "");
    EXPECT_TRUE(Str() == Str(buffer, 0));
    EXPECT_TRUE(Str() != self);
}

TEST(Str, CrossesIntoTheToolsStringTypesAndBack) {
    const std::string string = "ident";
    const Str from_string = string;
    EXPECT_EQ(from_string.data(), string.data());
    EXPECT_EQ(from_string.size(), string.size());

    const std::string_view view = from_string;
    EXPECT_EQ(view.data(), string.data());
    const std::string copy = from_string;
    EXPECT_EQ(copy, "ident");
    EXPECT_NE(copy.data(), string.data());

    const Text text = from_string;
    const std::string_view of_text = text;
    EXPECT_EQ(of_text.data(), text.data());
    EXPECT_EQ(std::string(text), "ident");

    // A default view is empty but still points at characters.
    EXPECT_TRUE(Str().empty());
    ASSERT_NE(Str().data(), nullptr);
    EXPECT_EQ(std::string(Str()), "");
}

// The keyword tables are built at compile time.
constexpr Str kKeywords[] = {"as", "break", "const"};
static_assert(kKeywords[1].size() == 5);
static_assert(kKeywords[1].substr(1, 2)[1] == 'e');
static_assert(kKeywords[2].front() == 'c' && kKeywords[2].back() == 't');
static_assert(kKeywords[1].find('k') == 4 && kKeywords[0].find('k') == Str::npos);
static_assert(kKeywords[0] == "as" && kKeywords[0] != kKeywords[1]);

}  // namespace
