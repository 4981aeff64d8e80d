// The core's owned text: growth, appending a piece of itself, copies and
// moves, resizing, and the terminator its C-string use relies on.
#include "token/text.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "core_values.hpp"

namespace {

using velk::Text;

// The terminator is there, and nothing but the text comes before it.
void expect_holds(const Text& text, std::string_view expected) {
    EXPECT_EQ(text.view(), expected);
    ASSERT_EQ(text.size(), expected.size());
    EXPECT_EQ(text.empty(), expected.empty());
    ASSERT_NE(text.c_str(), nullptr);
    EXPECT_EQ(text.c_str()[text.size()], '\0');
    EXPECT_EQ(std::string_view(text.data(), text.size()), expected);
}

TEST(Text, AppendingAPieceOfItselfReadsItBeforeTheOldBlockIsFreed) {
    // Doubling crosses the capacity on most rounds and fits on a few; the
    // halves and single characters come from inside the text either way.
    Text text = "ab";
    std::string model = "ab";
    for (int round = 0; round < 10; ++round) {
        text += text.view();
        model += model;
        const std::string_view middle = text.view().substr(text.size() / 3, text.size() / 3);
        model += model.substr(model.size() / 3, model.size() / 3);
        text += middle;
        text.push_back(text[round]);
        model.push_back(model[static_cast<std::size_t>(round)]);
        ASSERT_NO_FATAL_FAILURE(expect_holds(text, model)) << "round " << round;
    }

    // Full to the last byte of its block, then its own tail once more.
    Text full;
    full.reserve(20);
    full.resize(20, 'x');
    full.truncate(18);
    full += "yz";
    full += full.view().substr(16);
    expect_holds(full, std::string(16, 'x') + "xxyz" + "xxyz");
}

TEST(Text, ManyAppendsOfEveryLengthKeepEveryCharacter) {
    Text text;
    std::string model;
    for (std::size_t k = 0; k < 3000; ++k) {
        const std::string piece(k % 41, static_cast<char>('a' + k % 26));
        text.append(piece);
        model += piece;
        if (k % 7 == 0) {
            text += '.';
            model += '.';
        }
        ASSERT_EQ(text.size(), model.size());
        ASSERT_EQ(text.c_str()[text.size()], '\0');
    }
    expect_holds(text, model);
}

TEST(Text, CopiesAndMovesOwnTheirCharacters) {
    const std::string long_text(100, 'q');
    const Text original = long_text;

    Text copy(original);
    copy += "!";
    expect_holds(original, long_text);
    expect_holds(copy, long_text + "!");

    // Into a longer text, which keeps no tail, and into a shorter one, which grows.
    Text longer = std::string(300, 'z');
    longer = original;
    expect_holds(longer, long_text);
    Text shorter = "s";
    shorter = original;
    expect_holds(shorter, long_text);

    Text& alias = shorter;
    shorter = alias;
    expect_holds(shorter, long_text);
    shorter = std::move(alias);
    expect_holds(shorter, long_text);

    Text moved(std::move(copy));
    expect_holds(moved, long_text + "!");
    expect_holds(copy, "");
    copy += "again";
    expect_holds(copy, "again");

    Text target = "old";
    target = std::move(moved);
    expect_holds(target, long_text + "!");
    expect_holds(moved, "");

    // From an empty text, which may own no block.
    target = Text();
    expect_holds(target, "");
    target = Text(std::string_view());
    expect_holds(target, "");
}

TEST(Text, ResizeFillsAndTruncateCuts) {
    struct Case {
        std::string_view start;
        std::size_t size;
        char fill;
        std::string_view expected;
    };
    using namespace std::string_view_literals;
    const Case cases[] = {
        {"", 0, 'x', ""},
        {"", 3, 'x', "xxx"},
        {"ab", 5, '-', "ab---"},
        // Past the first block.
        {"ab", 40, '+', "ab++++++++++++++++++++++++++++++++++++++"},
        {"abcdef", 2, 'x', "ab"},
        {"abcdef", 0, 'x', ""},
        {"ab", 4, '\0', "ab\0\0"sv},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " to " + std::to_string(c.size));
        Text text = c.start;
        text.resize(c.size, c.fill);
        expect_holds(text, c.expected);
    }

    Text text = "abcdefghijklmnopqrstuvwxyz";
    text.truncate(3);
    expect_holds(text, "abc");
    // Growing again writes over the old characters past the cut.
    text.resize(6, '_');
    expect_holds(text, "abc___");
    text.clear();
    expect_holds(text, "");
    text += "new";
    expect_holds(text, "new");
}

TEST(Text, AnEmptyTextIsStillATerminatedCString) {
    Text moved_from = "something long enough to own a block of its own";
    const Text taken(std::move(moved_from));
    Text cleared = "abc";
    cleared.clear();
    Text cut = "abc";
    cut.truncate(0);
    Text reserved;
    reserved.reserve(100);
    for (const Text* text : {&moved_from, &cleared, &cut, &reserved}) {
        ASSERT_NE(text->c_str(), nullptr);
        EXPECT_STREQ(text->c_str(), "");
        EXPECT_TRUE(text->empty());
    }
    const Text fresh;
    EXPECT_STREQ(fresh.c_str(), "");
    EXPECT_STREQ(Text("").c_str(), "");
    EXPECT_STREQ(taken.c_str(), "something long enough to own a block of its own");
    EXPECT_EQ(std::strlen(taken.c_str()), taken.size());
}

TEST(Text, ComparesWithViewsByEveryCharacter) {
    using namespace std::string_view_literals;
    struct Case {
        std::string_view text;
        std::string_view other;
        bool equal;
    };
    const Case cases[] = {
        {"abc", "abc", true},
        {"abc", "abd", false},
        {"abc", "ab", false},
        {"abc", "abcd", false},
        {"", "", true},
        {"", "a", false},
        // Past a zero character, which a C-string comparison would stop at.
        {"a\0b"sv, "a\0b"sv, true},
        {"a\0b"sv, "a\0c"sv, false},
        {"a\0b"sv, "a", false},
    };
    for (const Case& c : cases) {
        const Text text = c.text;
        EXPECT_EQ(text == c.other, c.equal) << c.text << " == " << c.other;
        EXPECT_EQ(c.other == text, c.equal) << c.other << " == " << c.text;
        EXPECT_EQ(text != c.other, !c.equal) << c.text << " != " << c.other;
    }

    const std::string owned = "from a std::string";
    const Text text = owned;
    EXPECT_TRUE(text == owned);
    const std::string_view view = text;
    EXPECT_EQ(view.data(), text.data());
    expect_holds(Text("left ") + "right", "left right");
}

}  // namespace
