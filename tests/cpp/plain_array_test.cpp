#include "token/plain_array.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace {

struct Record {
    std::uint32_t key = 0;
    std::uint16_t tag = 7;  // a default the zero bytes of fresh memory would not give
};

// Keys 0..count-1, each with its tag derived from it.
velk::PlainArray<Record> counted(std::uint32_t count) {
    velk::PlainArray<Record> array;
    for (std::uint32_t k = 0; k < count; ++k) {
        array.push_back(Record{k, static_cast<std::uint16_t>(k % 251)});
    }
    return array;
}

void expect_counted(const velk::PlainArray<Record>& array, std::uint32_t count) {
    ASSERT_EQ(array.size(), count);
    std::uint32_t k = 0;
    for (const Record& r : array) {
        EXPECT_EQ(r.key, k);
        EXPECT_EQ(r.tag, k % 251);
        ++k;
    }
}

TEST(PlainArray, GrowingKeepsEveryRecordInOrder) {
    // Past several doublings, and one reserve beyond the next.
    velk::PlainArray<Record> array = counted(1000);
    expect_counted(array, 1000);
    array.reserve(5000);
    expect_counted(array, 1000);
    EXPECT_EQ(array.back().key, 999u);
}

TEST(PlainArray, CopiesAreIndependent) {
    const velk::PlainArray<Record> original = counted(100);

    velk::PlainArray<Record> copy(original);
    copy[3].key = 1234;
    copy.push_back(Record{});
    expect_counted(original, 100);

    // Into a smaller array, which must grow, and a larger one, which must not keep its tail.
    velk::PlainArray<Record> small = counted(2);
    small = original;
    expect_counted(small, 100);
    velk::PlainArray<Record> large = counted(300);
    large = original;
    expect_counted(large, 100);

    velk::PlainArray<Record>& alias = large;
    large = alias;
    expect_counted(large, 100);

    velk::PlainArray<Record> from_empty = counted(5);
    from_empty = velk::PlainArray<Record>();
    EXPECT_TRUE(from_empty.empty());
}

TEST(PlainArray, MovingLeavesTheSourceEmptyAndUsable) {
    velk::PlainArray<Record> source = counted(50);
    velk::PlainArray<Record> moved(std::move(source));
    expect_counted(moved, 50);
    EXPECT_TRUE(source.empty());
    source.push_back(Record{1, 1});
    EXPECT_EQ(source.size(), 1u);

    velk::PlainArray<Record> target = counted(10);
    target = std::move(moved);
    expect_counted(target, 50);
    EXPECT_TRUE(moved.empty());
}

TEST(PlainArray, TruncateAndResize) {
    velk::PlainArray<Record> array = counted(20);
    array.truncate(5);
    expect_counted(array, 5);
    array.pop_back();
    expect_counted(array, 4);

    // New records are copies of the fill, not fresh zeroed memory.
    array.resize(40, Record{});
    ASSERT_EQ(array.size(), 40u);
    EXPECT_EQ(array[3].key, 3u);
    for (std::size_t k = 4; k < 40; ++k) {
        EXPECT_EQ(array[k].key, 0u);
        EXPECT_EQ(array[k].tag, 7u);
    }
}

TEST(PlainArray, ARecordAppendedFromTheArrayItselfSurvivesTheGrowth) {
    // Full at each of these: growing frees the block the argument lies in.
    velk::PlainArray<Record> array = counted(8);
    array.push_back(array[0]);
    ASSERT_EQ(array.size(), 9u);
    EXPECT_EQ(array[8].key, 0u);
    EXPECT_EQ(array[8].tag, 0u);
    for (std::uint32_t k = 0; k < 8; ++k) EXPECT_EQ(array[k].key, k);

    velk::PlainArray<Record> filled = counted(8);
    filled.resize(100, filled[1]);
    ASSERT_EQ(filled.size(), 100u);
    std::size_t not_the_fill = 0;
    for (std::size_t k = 8; k < 100; ++k) {
        if (filled[k].key != 1 || filled[k].tag != 1) ++not_the_fill;
    }
    EXPECT_EQ(not_the_fill, 0u);
}

}  // namespace
