#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/definition.h"
#include "program.h"

namespace {

std::optional<std::vector<rt::WindowDefinition>> parse(const std::string& text) {
    return rt::parseDefinitions({reinterpret_cast<const unsigned char*>(text.data()), text.size()});
}

TEST(Definition, BuiltInWindowHasItsSixteenUnitsInOrder) {
    auto windows = rt::parseDefinitions(programWindowDefinition());
    ASSERT_TRUE(windows.has_value());
    ASSERT_EQ(windows->size(), 1u);
    const rt::WindowDefinition& w = windows->front();
    EXPECT_EQ(w.id, kMainWindow);
    EXPECT_EQ(w.title, "Brivolt鼠标自动点击器");
    EXPECT_EQ(w.width, 295);
    EXPECT_EQ(w.height, 186);
    const char* order[] = {"时钟1", "标签3",   "标签7",   "分组框6", "鼠标位置时钟", "标签6",
                           "按钮5", "按钮2",   "按钮1",   "组合框2", "标签2",        "组合框1",
                           "标签1", "分组框4", "分组框3", "分组框1"};
    ASSERT_EQ(w.units.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(w.units[i].name, order[i]) << i;
    EXPECT_EQ(w.units[2].caption.value(), "Brivolt\r\nQQ 27182818");
    EXPECT_EQ(w.units[9].items,
              (std::vector<std::string>{"1毫秒/下", "50毫秒/下", "500毫秒/下", "1000毫秒/下"}));
    EXPECT_EQ(w.units[11].items,
              (std::vector<std::string>{"左键单击", "左键双击", "右键单击", "右键双击"}));
}

TEST(Definition, DoubleByteTextWithBackslashTrailByteIsKeptWhole) {
    // 0x95 0x5C is one code page 936 character whose second byte is a backslash.
    std::string text =
        "window 1\n  title \"a\x95\x5C"
        "b\"\n";
    auto windows = parse(text);
    ASSERT_TRUE(windows.has_value());
    EXPECT_EQ(windows->front().title,
              "a\x95\x5C"
              "b");
}

// The cases of malformed_definitions.txt, as built: {why, text}.
std::vector<std::pair<std::string, std::string>> malformedDefinitions() {
    std::ifstream file(MALFORMED_DEFINITIONS, std::ios::binary);
    std::vector<std::pair<std::string, std::string>> cases;
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("=== ", 0) == 0)
            cases.emplace_back(line.substr(4), "");
        else if (!cases.empty())
            cases.back().second += line + "\n";
    }
    return cases;
}

TEST(Definition, MalformedDefinitionsAreRefused) {
    auto cases = malformedDefinitions();
    ASSERT_FALSE(cases.empty()) << "no cases read from " << MALFORMED_DEFINITIONS;
    for (const auto& [why, text] : cases) EXPECT_FALSE(parse(text).has_value()) << why;
}

TEST(Definition, NulBytesAreRefused) {
    // Names and texts end at a NUL byte once they are C strings: a container
    // name cut short there names no unit, a number or a text loses its tail.
    using namespace std::string_literals;
    const std::string cases[] = {
        "window 1\nunit g\0x 分组框\nunit a 标签\n  container g\0x\n"s,  // a name
        "window 1\nunit a 标签\n  rect 1\0x 2 3 4\n"s,                   // a number
        "window 1\n  title \"a\0b\"\n"s,                                 // a text
    };
    for (const std::string& text : cases) EXPECT_FALSE(parse(text).has_value()) << text.c_str();
}

TEST(Definition, BuiltInDefinitionLoadsWithoutError) {
    rt::initRuntime();
    EXPECT_TRUE(fake::messageBoxes().empty());
}

}  // namespace
