// Linked with a window definition that cannot be read.
#include "program.h"

namespace {

TEST(BrokenDefinition, IsTheFatalErrorOfTheTemplateData) {
    ws::Startup(0, nullptr);
    EXPECT_EQ(fatalErrorText([] { programEntry(); }),
              "运行时出错!\r\n\r\n错误信息：载入窗口模板数据段出错!\r\n");
    EXPECT_EQ(fake::control(0x100), nullptr) << "no window may appear";
}

}  // namespace
