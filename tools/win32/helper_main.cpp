// clicker-helper SUB-COMMAND [ARGUMENTS]: see usage() below.
#include "tools/win32/helper.h"

#include <shellapi.h>

#include <exception>

namespace helper {

namespace {

int usage() {
    emit(
        L"usage: clicker-helper keys KEY...        (F7 F8 Esc Tab Enter Space Down Up, "
        L"with Shift+ Ctrl+ Alt+)");
    emit(L"       clicker-helper target L T W H     a click target logging button messages");
    emit(L"       clicker-helper record             logs every button event on the desktop");
    emit(L"       clicker-helper timer-ticks settimer|waitable MS N   the times of N ticks");
    emit(L"       clicker-helper window|children|focus|activate|close|closebox WINDOW");
    emit(L"       clicker-helper wait|wait-gone WINDOW MILLISECONDS");
    emit(L"       clicker-helper move X Y | click X Y | cursor | hotkey | acp");
    emit(L"       clicker-helper drag X Y DX DY HOLD_MS MOVE_MS   press, hold, move, release");
    emit(L"       clicker-helper resources WINDOW   GDI and USER objects, private bytes");
    emit(L"       clicker-helper modules WINDOW     the modules its process has loaded");
    emit(L"WINDOW: 0x<handle>, hex:<UTF-8 title in hex> or a plain title");
    return 2;
}

int moveCursor(const Arguments& args) {
    if (args.size() != 2) return usage();
    bool moved = ::SetCursorPos(std::stoi(args[0]), std::stoi(args[1])) != FALSE;
    emit(moved ? L"moved" : L"refused");
    return moved ? 0 : 1;
}

// A left click as the user makes it: the cursor moves there, then the button.
int click(const Arguments& args) {
    if (args.size() != 2) return usage();
    ::SetCursorPos(std::stoi(args[0]), std::stoi(args[1]));
    INPUT clicks[2] = {};
    clicks[0].type = clicks[1].type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    UINT sent = ::SendInput(2, clicks, sizeof(INPUT));
    emit(L"clicked " + std::to_wstring(sent));
    return sent == 2 ? 0 : 1;
}

int reportCursor() {
    POINT at{};
    ::GetCursorPos(&at);
    emit(L"cursor " + std::to_wstring(at.x) + L" " + std::to_wstring(at.y));
    return 0;
}

}  // namespace

// Whether F7 is free: a program holding it makes the registration fail.
int tryHotkey(const Arguments&) {
    if (::RegisterHotKey(nullptr, 1, 0, VK_F7)) {
        ::UnregisterHotKey(nullptr, 1);
        emit(L"registered");
        return 0;
    }
    emit(L"refused " + std::to_wstring(::GetLastError()));
    return 1;
}

int run(const std::wstring& command, const Arguments& args) {
    if (command == L"keys") return sendKeys(args);
    if (command == L"target") return runClickTarget(args);
    if (command == L"record") return runInputRecorder(args);
    if (command == L"timer-ticks") return reportTimerTicks(args);
    if (command == L"modules") return listModules(args);
    if (command == L"window") return describeWindow(args);
    if (command == L"children") return listChildren(args);
    if (command == L"wait") return waitForWindow(args, true);
    if (command == L"wait-gone") return waitForWindow(args, false);
    if (command == L"focus") return reportFocus(args);
    if (command == L"activate") return activate(args);
    if (command == L"close") return requestClose(args);
    if (command == L"closebox") return clickCloseBox(args);
    if (command == L"move") return moveCursor(args);
    if (command == L"click") return click(args);
    if (command == L"drag") return drag(args);
    if (command == L"cursor") return reportCursor();
    if (command == L"hotkey") return tryHotkey(args);
    if (command == L"resources") return reportResources(args);
    if (command == L"acp") {
        emit(L"acp " + std::to_wstring(::GetACP()));
        return 0;
    }
    return usage();
}

}  // namespace helper

int main() {
    int count = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (argv == nullptr || count < 2) return helper::usage();
    helper::Arguments args(argv + 2, argv + count);
    try {
        return helper::run(argv[1], args);
    } catch (const std::exception&) {  // a number that does not parse
        return helper::usage();
    }
}
