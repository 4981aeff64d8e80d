// The core's array of owning elements: growth that moves them, an element
// appended from the array itself, copies and moves, and that every element
// built is destroyed once and only once.
#include "token/array.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core_values.hpp"
#include "token/text.hpp"

namespace {

using velk::Array;
using velk::Text;

// Counts the elements alive, and every destruction or copy of something that
// is not a live element (destroyed already, or never built).
struct Counted {
    static inline int alive = 0;
    static inline int misuses = 0;
    static constexpr unsigned kLive = 0x11FE11FEu;

    explicit Counted(int value_, bool fail = false) : value(value_) {
        if (fail) throw std::runtime_error("refused");
        mark = kLive;
        ++alive;
    }
    Counted(const Counted& other) : value(other.value) {
        if (other.mark != kLive) ++misuses;
        mark = kLive;
        ++alive;
    }
    Counted(Counted&& other) noexcept : value(other.value) {
        if (other.mark != kLive) ++misuses;
        other.value = -1;
        mark = kLive;
        ++alive;
    }
    Counted& operator=(const Counted&) = default;
    Counted& operator=(Counted&&) = default;
    ~Counted() {
        if (mark != kLive) ++misuses;
        mark = 0;
        --alive;
    }

    int value;
    unsigned mark = 0;
};

std::string values(const Array<Counted>& array) {
    std::string out;
    for (const Counted& c : array) out += (out.empty() ? "" : " ") + std::to_string(c.value);
    return out;
}

Array<Counted> counted(int count) {
    Array<Counted> array;
    for (int k = 0; k < count; ++k) array.emplace_back(k);
    return array;
}

// A text long enough to own a block, so that a copy from freed memory shows.
Text long_text(char c) {
    return Text(std::string(40, c));
}

TEST(Array, AnElementAppendedFromTheArrayItselfSurvivesTheGrowth) {
    Array<Text> texts;
    std::vector<std::string> model;
    const auto fill_to = [&](std::size_t size) {
        while (texts.size() < size) {
            const char c = static_cast<char>('a' + texts.size());
            texts.push_back(long_text(c));
            model.push_back(std::string(40, c));
        }
    };
    texts.reserve(4);
    fill_to(4);
    // Full at each of the first three, which grow the array: built from an
    // element, copied from one, and moved from one.
    texts.emplace_back(texts[0]);
    model.push_back(model[0]);
    fill_to(8);
    texts.push_back(texts.back());
    model.push_back(model.back());
    fill_to(16);
    texts.push_back(std::move(texts[1]));
    model.push_back(model[1]);
    model[1].clear();
    // And one with room.
    texts.emplace_back(texts[2]);
    model.push_back(model[2]);

    ASSERT_EQ(texts.size(), model.size());
    for (std::size_t k = 0; k < texts.size(); ++k) {
        EXPECT_EQ(texts[k], model[k]) << "element " << k;
    }
}

TEST(Array, CopiesAndMovesOwnTheirElements) {
    const Array<Text> original = {long_text('x'), long_text('y'), long_text('z')};
    const auto expect_original = [](const Array<Text>& array) {
        ASSERT_EQ(array.size(), 3u);
        EXPECT_EQ(array[0], std::string(40, 'x'));
        EXPECT_EQ(array[1], std::string(40, 'y'));
        EXPECT_EQ(array[2], std::string(40, 'z'));
    };

    Array<Text> copy(original);
    copy[0] += "changed";
    copy.push_back("more");
    expect_original(original);
    ASSERT_EQ(copy.size(), 4u);
    EXPECT_EQ(copy.front(), std::string(40, 'x') + "changed");

    // Over a longer array and a shorter one, and over itself.
    Array<Text> longer = {"1", "2", "3", "4", "5"};
    longer = original;
    expect_original(longer);
    Array<Text> shorter;
    shorter = original;
    expect_original(shorter);
    Array<Text>& alias = shorter;
    shorter = alias;
    expect_original(shorter);
    shorter = std::move(alias);
    expect_original(shorter);

    Array<Text> moved(std::move(copy));
    EXPECT_EQ(moved.size(), 4u);
    EXPECT_TRUE(copy.empty());
    copy.push_back("reused");
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_EQ(copy[0], "reused");

    Array<Text> target = {"old"};
    target = std::move(moved);
    EXPECT_EQ(target.size(), 4u);
    EXPECT_EQ(target.back(), "more");
    EXPECT_TRUE(moved.empty());

    target.clear();
    EXPECT_TRUE(target.empty());
    target.emplace_back("after clear");
    ASSERT_EQ(target.size(), 1u);
    EXPECT_EQ(target[0], "after clear");
}

TEST(Array, ReserveKeepsEveryElementInOrder) {
    Array<Text> texts;
    std::string expected;
    for (int k = 0; k < 100; ++k) {
        texts.push_back(std::to_string(k) + std::string(20, '.'));
        if (k == 10) texts.reserve(1000);
        if (k == 50) texts.reserve(3);  // smaller than the size: nothing changes
    }
    ASSERT_EQ(texts.size(), 100u);
    for (int k = 0; k < 100; ++k) {
        EXPECT_EQ(texts[static_cast<std::size_t>(k)], std::to_string(k) + std::string(20, '.'));
    }
}

TEST(Array, EveryElementBuiltIsDestroyedOnce) {
    struct Case {
        const char* name;
        std::function<void()> run;
        const char* left;  // the values of the array the case keeps, if any
    };
    std::string kept;
    const Case cases[] = {
        {"growth",
         [&] {
             const Array<Counted> a = counted(100);
             kept = std::to_string(a.size()) + " up to " + std::to_string(a.back().value);
         },
         "100 up to 99"},
        {"copies",
         [&] {
             const Array<Counted> a = counted(9);
             Array<Counted> b(a);
             Array<Counted> c = counted(20);
             c = a;
             Array<Counted> d = counted(2);
             d = b;
             kept = values(d);
         },
         "0 1 2 3 4 5 6 7 8"},
        {"moves",
         [&] {
             Array<Counted> a = counted(7);
             Array<Counted> b(std::move(a));
             Array<Counted> c = counted(3);
             c = std::move(b);
             Array<Counted>& alias = c;
             c = std::move(alias);
             kept = values(c);
         },
         "0 1 2 3 4 5 6"},
        {"clear, pop_back and reuse",
         [&] {
             Array<Counted> a = counted(30);
             a.pop_back();
             a.clear();
             a.emplace_back(7);
             a.reserve(64);
             a.emplace_back(8);
             kept = values(a);
         },
         "7 8"},
        {"appending an element of its own",
         [&] {
             Array<Counted> a = counted(4);
             a.push_back(a[0]);
             a.emplace_back(a.back());
             kept = values(a);
         },
         "0 1 2 3 0 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Counted::alive = 0;
        Counted::misuses = 0;
        kept.clear();
        c.run();
        EXPECT_EQ(kept, c.left);
        EXPECT_EQ(Counted::alive, 0);
        EXPECT_EQ(Counted::misuses, 0);
    }
}

// A constructor that throws leaves the array as it was: no element is
// counted that was never built, so none is destroyed twice.
TEST(Array, AnElementWhoseConstructorThrowsIsNotKept) {
    for (const bool must_grow : {false, true}) {
        SCOPED_TRACE(must_grow ? "full" : "with room");
        Counted::alive = 0;
        Counted::misuses = 0;
        {
            Array<Counted> a;
            a.reserve(4);
            for (int k = 0; k < (must_grow ? 4 : 2); ++k) a.emplace_back(k);
            const std::size_t before = a.size();
            EXPECT_THROW(a.emplace_back(99, true), std::runtime_error);
            EXPECT_EQ(a.size(), before);
            a.emplace_back(5);
            EXPECT_EQ(values(a), must_grow ? "0 1 2 3 5" : "0 1 5");
        }
        EXPECT_EQ(Counted::alive, 0);
        EXPECT_EQ(Counted::misuses, 0);
    }
}

}  // namespace
