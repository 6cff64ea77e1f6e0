// Linked with a window definition that cannot be read.
#include "program.h"

namespace {

TEST(BrokenDefinition, IsTheFatalErrorOfTheTemplateData) {
    ws::Startup(0, nullptr);
    try {
        programEntry();
        FAIL() << "the program went on with a broken definition";
    } catch (const fake::ProcessExit& exit) {
        EXPECT_EQ(exit.code, -1);
    }
    ASSERT_EQ(fake::messageBoxes().size(), 1u);
    EXPECT_EQ(fake::messageBoxes()[0].text,
              "运行时出错!\r\n\r\n错误信息：载入窗口模板数据段出错!\r\n");
    EXPECT_EQ(fake::messageBoxes()[0].caption, "错误");
    EXPECT_EQ(fake::messageBoxes()[0].type, ws::MB_ICONSTOP | ws::MB_OK);
    EXPECT_EQ(fake::control(0x100), nullptr) << "no window may appear";
}

}  // namespace
