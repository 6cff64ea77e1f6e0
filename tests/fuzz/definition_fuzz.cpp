// Any bytes as the program's built-in window definition. The program either
// loads it, or ends with exit code -1 after one fatal error box, that of the
// definition data. A definition that loads gives its start window (the main
// window, or the first it defines when it has none by that id), which then
// runs a while without a fatal error. Nothing else: no crash, hang, leak or
// sanitizer report.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/fresh_program.h"

namespace {

rt::Bytes definitionBytes{nullptr, 0};

const std::string kBoxStart = "运行时出错!\r\n\r\n错误信息：";
const std::string kDefinitionUnreadable = kBoxStart + "载入窗口模板数据段出错!\r\n";

// Ends the run with a report; libFuzzer keeps the input as a crash.
void fail(const char* what) {
    std::fprintf(stderr, "definition fuzz: %s\n", what);
    std::abort();
}

// The main window if the definition has it; any window loads the same way.
std::int32_t startWindowId() {
    for (const auto& d : rt::runtime().definitions)
        if (d.id == kMainWindow) return kMainWindow;
    return rt::runtime().definitions.front().id;
}

void checkFatalError(const fake::ProcessExit& exit, bool definitionRead) {
    if (exit.code != -1) fail("a fatal error must end the process with -1");
    if (fake::messageBoxes().size() != 1) fail("a fatal error shows exactly one box");
    if (definitionRead) fail("a read definition loads its window and runs it");
    if (fake::messageBoxes()[0].text != kDefinitionUnreadable)
        fail("bytes that are no definition give the definition-data error");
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
        const std::int32_t id = startWindowId();
        rt::loadStartWindow(id);
        if (!fake::messageBoxes().empty()) fail("a box without a fatal error");
        const fake::Control* window = fake::control(rt::getWindowHandle(id));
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
