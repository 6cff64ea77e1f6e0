// The click injector and the click tick.
#include "input/click_injector.h"
#include "program.h"

namespace {

constexpr unsigned LD = ws::MOUSEEVENTF_LEFTDOWN, LU = ws::MOUSEEVENTF_LEFTUP;
constexpr unsigned RD = ws::MOUSEEVENTF_RIGHTDOWN, RU = ws::MOUSEEVENTF_RIGHTUP;

TEST(ClickInjector, EachKindIsOneMoveThenItsButtonEvents) {
    struct Case {
        std::optional<std::int32_t> kind;
        std::vector<unsigned> flags;
    };
    const Case cases[] = {
        {0, {LD, LU}},         {1, {LD, LU, LD, LU}},    {2, {RD, RU}},
        {3, {RD, RU, RD, RU}}, {std::nullopt, {LD, LU}}, {-1, {LD, LU}},
        {4, {LD, LU}},         {1000, {LD, LU}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind.value_or(-999));
        std::size_t start = fake::inputEvents().size();
        if (c.kind)
            simulateMouseClick(-1280, 300, *c.kind);
        else
            simulateMouseClick(-1280, 300);
        std::vector<fake::InputEvent> events(fake::inputEvents().begin() + start,
                                             fake::inputEvents().end());
        ASSERT_EQ(events.size(), c.flags.size() + 1);
        EXPECT_EQ(events[0].kind, fake::InputEvent::CursorMove);
        EXPECT_EQ(events[0].x, -1280);
        EXPECT_EQ(events[0].y, 300);
        for (std::size_t i = 0; i < c.flags.size(); ++i) {
            const fake::InputEvent& e = events[i + 1];
            EXPECT_EQ(e.kind, fake::InputEvent::Button);
            EXPECT_EQ(e.flags, c.flags[i]) << "no move, absolute or other flag";
            EXPECT_EQ(static_cast<std::int32_t>(e.dx), -1280);
            EXPECT_EQ(static_cast<std::int32_t>(e.dy), 300);
            EXPECT_EQ(e.data, 0u);
            EXPECT_EQ(e.extra, 0u);
        }
    }
}

TEST(ClickTick, ClicksTheChosenKindWhereTheCursorIsOnEveryTick) {
    loadProgram();
    fake::setCursor(400, 300);
    fake::chooseComboItem(unit("组合框1"), 2);
    fake::chooseComboItem(unit("组合框2"), 1);
    fake::at(0, [] { startClicking(); });
    fake::at(60, [] {
        fake::setCursor(10, 20);
        fake::chooseComboItem(unit("组合框1"), 1);
    });
    runUntil(100);
    ASSERT_EQ(fake::inputEvents().size(), 3u + 5u);
    EXPECT_EQ(fake::inputEvents()[0].x, 400);
    EXPECT_EQ(fake::inputEvents()[3].x, 10);
    EXPECT_EQ(fake::inputEvents()[3].y, 20);
    EXPECT_EQ(buttonFlags(), (std::vector<unsigned>{RD, RU, LD, LU, LD, LU}));
}

TEST(ClickTick, WithoutASelectionATickDoesNothingAtAll) {
    loadProgram();
    for (int selection : {-1, 4}) {
        fake::chooseComboItem(unit("组合框1"), selection);
        int readings = fake::cursorReadings();
        onClickTick();
        EXPECT_TRUE(fake::inputEvents().empty());
        EXPECT_EQ(fake::cursorReadings(), readings) << "not even a cursor reading";
    }
}

TEST(ClickTick, XAndYComeFromTwoSeparateReadings) {
    loadProgram();
    fake::queueCursorReadings({{5, 6}, {70, 80}});
    onClickTick();
    ASSERT_FALSE(fake::inputEvents().empty());
    EXPECT_EQ(fake::inputEvents()[0].x, 5);
    EXPECT_EQ(fake::inputEvents()[0].y, 80);
    EXPECT_EQ(fake::cursorReadings(), 2);
}

}  // namespace
