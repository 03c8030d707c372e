// The list cache keeps the 64 lists used last: a 65th sends away only the
// one used longest ago. Callers that ask for one key at the same time get
// one list, made once; a make that fails leaves the next caller to make it.
// A row set gives back its rows in ascending order, in either form.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "data/list_cache.h"
#include "data/row_set.h"

namespace {

TEST(ListCache, TheLeastRecentlyUsedListLeavesFirst) {
    data::ListCache cache(64);
    auto list = [](std::int32_t id) {
        return std::make_shared<const std::vector<std::int32_t>>(1, id);
    };
    for (int i = 0; i < 64; ++i) cache.keep("term " + std::to_string(i), list(i));
    ASSERT_TRUE(cache.find("term 0"));  // used again: now the most recent
    cache.keep("term 64", list(64));

    EXPECT_EQ(cache.size(), 64u);
    EXPECT_FALSE(cache.find("term 1"));
    for (int i : {0, 2, 63, 64}) {
        ASSERT_TRUE(cache.find("term " + std::to_string(i))) << i;
        EXPECT_EQ(cache.find("term " + std::to_string(i))->front(), i);
    }
}

TEST(ListCache, CallersAskingForOneKeyAtOnceShareOneListMadeOnce) {
    data::ListCache cache(64);
    std::atomic<int> makes{0};
    auto make = [&] {
        ++makes;
        // Long enough for every caller to ask while it is being made.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return std::make_shared<const std::vector<std::int32_t>>(1000, 7);
    };
    std::vector<data::ListCache::List> lists(8);
    std::vector<std::thread> callers;
    for (auto& list : lists) callers.emplace_back([&] { list = cache.findOrMake("e", make); });
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(makes.load(), 1);
    for (const auto& list : lists) EXPECT_EQ(list, lists.front());

    EXPECT_THROW(cache.findOrMake(
                     "x", []() -> data::ListCache::List { throw std::runtime_error("no list"); }),
                 std::runtime_error);
    EXPECT_EQ(cache.findOrMake("x", make)->size(), 1000u);
    EXPECT_EQ(makes.load(), 2);
}

TEST(RowSet, GivesItsRowsBackAscendingAndKeepsTheSmallerForm) {
    std::vector<std::int32_t> dense;
    for (std::int32_t row = 0; row < 100000; row += 2) dense.push_back(row);
    const struct {
        std::vector<std::int32_t> rows;
        std::vector<std::int32_t> expected;
    } cases[] = {
        {{}, {}},
        {{7}, {7}},
        {{5, 1000000, 3}, {3, 5, 1000000}},  // sparse: the list, in order
        {{64, 0, 63, 64, 127}, {0, 63, 64, 127}},
        {dense, dense},
    };
    for (const auto& c : cases) {
        data::RowSet set(c.rows);
        EXPECT_EQ(set.rows(), c.expected);
        EXPECT_EQ(set.size(), c.expected.size());
    }
    // Half of 100,000 rows: a bit each, not 4 bytes each.
    EXPECT_LE(data::RowSet(dense).memory(), 100000u / 8 + 8);
}

}  // namespace
