// The cursor readout and the credit label's colour.
#include <climits>
#include <cstring>

#include "program.h"

namespace {

TEST(Texts, LengthAndJoinCountMissingTextsAsEmpty) {
    ws::Startup(0, nullptr);
    EXPECT_EQ(textLength(nullptr), 0);
    EXPECT_EQ(textLength(""), 0);
    EXPECT_EQ(textLength("鼠标"), 4) << "bytes, not characters";
    char* joined = joinTexts(4, "ab", static_cast<const char*>(nullptr), "", "鼠");
    EXPECT_STREQ(joined, "ab鼠");
    EXPECT_EQ(fake::allocations().back(), 5u);
    rt::freeMemory(joined);
    rt::freeMemory(nullptr);
}

TEST(Texts, NumbersBecomeTheirDecimalTextInABlockOfExactSize) {
    ws::Startup(0, nullptr);
    const std::pair<std::int32_t, const char*> cases[] = {{0, "0"},
                                                          {1919, "1919"},
                                                          {-1280, "-1280"},
                                                          {INT_MIN, "-2147483648"},
                                                          {INT_MAX, "2147483647"}};
    for (auto [value, text] : cases) {
        char* t = rt::toText(value);
        EXPECT_STREQ(t, text);
        EXPECT_EQ(fake::allocations().back(), std::strlen(text) + 1);
        rt::freeMemory(t);
    }
}

TEST(RandomInt, FollowsTheGeneratorFromStateOneAndHonoursBounds) {
    EXPECT_EQ(rt::randomInt(), 41);
    EXPECT_EQ(rt::randomInt(), 18467);
    EXPECT_EQ(rt::randomInt(), 6334);
    EXPECT_EQ(rt::randomInt(), 26500);
    EXPECT_EQ(rt::randomInt(), 19169);
    EXPECT_EQ(rt::randomInt(7, 7), 7) << "equal bounds draw nothing";
    EXPECT_EQ(rt::randomInt(), 15724) << "the sixth value";
    // 11478 is the seventh value: 10 + 11478 % 11, with swapped bounds.
    EXPECT_EQ(rt::randomInt(20, 10), 10 + 11478 % 11);
    EXPECT_EQ(rt::randomInt(-5, -9), 0) << "negative bounds are 0";
}

TEST(PositionTick, WritesTheCursorPositionAndTheNextColour) {
    loadProgram();
    struct Case {
        ws::Point first, second;
        const char* text;
    };
    const Case cases[] = {
        {{0, 0}, {0, 0}, "0,0"},
        {{1919, 5}, {7, 1079}, "1919,1079"},  // x from the first reading, y from the second
        {{-1280, 300}, {-1280, 300}, "-1280,300"},
    };
    const std::int32_t colours[] = {41, 18467, 6334};
    for (std::size_t i = 0; i < 3; ++i) {
        fake::queueCursorReadings({cases[i].first, cases[i].second});
        int before = fake::invalidations(unit("标签6"));
        onPositionTick();
        EXPECT_EQ(fake::control(unit("标签6"))->text, cases[i].text);
        EXPECT_EQ(fake::invalidations(unit("标签6")), before + 1);
        EXPECT_EQ(fake::control(unit("标签7"))->label.text, static_cast<ws::Colour>(colours[i]));
    }
    EXPECT_EQ(fake::invalidationsWithErase(), 0);
}

TEST(PositionTick, RunsTenTimesASecondWithColoursThatHaveNoBlueAndLittleGreen) {
    loadProgram();
    fake::setCursor(3, 4);
    std::vector<ws::Colour> seen;
    for (int t = 150; t < 3000; t += 100)
        fake::at(t, [&] { seen.push_back(fake::control(unit("标签7"))->label.text); });
    fake::at(1000, [] { startClicking(); });
    fake::at(1500, [] { stopClicking(); });
    runUntil(3000);
    ASSERT_EQ(seen.size(), 29u);
    EXPECT_EQ(seen[0], 41u);
    EXPECT_EQ(seen[1], 18467u);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i] & 0xFF0000u, 0u) << i;
        EXPECT_LE((seen[i] >> 8) & 0xFFu, 127u) << i;
        if (i > 0) {
            EXPECT_NE(seen[i], seen[i - 1]) << i;
        }
    }
    EXPECT_EQ(fake::control(unit("标签6"))->text, "3,4");
    // Every tick reads the cursor twice; clicking does not disturb it.
    EXPECT_GE(fake::cursorReadings(), 60);
}

}  // namespace
