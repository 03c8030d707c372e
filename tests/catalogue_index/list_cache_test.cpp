// The list cache keeps the 64 lists used last: a 65th sends away only the
// one used longest ago.
#include <gtest/gtest.h>

#include "data/list_cache.h"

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

}  // namespace
