// Any bytes as the program's built-in window definition. The program either
// starts with its window shown, or ends with exit code -1 after one fatal
// error box: that of the definition data when the bytes are no definition,
// that of the start window when they define no main window. A loaded window
// then runs a while without a fatal error. Nothing else: no crash, hang, leak
// or sanitizer report.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/fresh_program.h"

namespace {

rt::Bytes definitionBytes{nullptr, 0};

const std::string kBoxStart = "运行时出错!\r\n\r\n错误信息：";
const std::string kDefinitionUnreadable = kBoxStart + "载入窗口模板数据段出错!\r\n";
const std::string kStartWindowFailed = kBoxStart + "载入启动窗口失败\r\n";

// Ends the run with a report; libFuzzer keeps the input as a crash.
void fail(const char* what) {
    std::fprintf(stderr, "definition fuzz: %s\n", what);
    std::abort();
}

bool mainWindowDefined() {
    for (const auto& d : rt::runtime().definitions)
        if (d.id == kMainWindow) return true;
    return false;
}

void checkFatalError(const fake::ProcessExit& exit, bool definitionRead) {
    if (exit.code != -1) fail("a fatal error must end the process with -1");
    if (fake::messageBoxes().size() != 1) fail("a fatal error shows exactly one box");
    const std::string& text = fake::messageBoxes()[0].text;
    if (!definitionRead && text != kDefinitionUnreadable)
        fail("bytes that are no definition must give the definition-data error");
    if (definitionRead && text != kStartWindowFailed)
        fail("a read definition can only fail to give a start window");
    if (definitionRead && mainWindowDefined()) fail("a defined main window must load");
}

}  // namespace

rt::Bytes programWindowDefinition() {
    return definitionBytes;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    freshProgram();
    definitionBytes = {data, size};
    ws::Startup(0, nullptr);
    bool definitionRead = false;
    try {
        rt::initRuntime();
        definitionRead = true;
        rt::loadStartWindow(kMainWindow);
        if (!fake::messageBoxes().empty()) fail("a box without a fatal error");
        const fake::Control* window = fake::control(rt::getWindowHandle(kMainWindow));
        if (window == nullptr || !window->visible) fail("a loaded start window is shown");
        // A while of running, with the focus walked and Enter pressed, on
        // whatever units, timers and bindings the bytes define.
        fake::at(50, [] { fake::pressKey(ws::VK_TAB); });
        fake::at(100, [] { fake::pressKey(ws::VK_TAB, ws::MOD_SHIFT); });
        fake::at(150, [] { fake::pressKey(ws::VK_RETURN); });
        fake::endAt(300);
        rt::runMessageLoop();
        if (!fake::messageBoxes().empty()) fail("a loaded window runs without a fatal error");
        rt::endProgram();
    } catch (const fake::ProcessExit& exit) {
        checkFatalError(exit, definitionRead);
    }
    freshProgram();
    return 0;
}
