// A drag as a user makes it: the left button pressed at a point, held there
// still for a while, then the pointer moved with it held, then released.
// The times of each step come out on the clock of the messages' own times.
// Under Wine the moves are those of Wine's cursor, not of the X pointer, to
// whose place Wine's cursor goes back once the button is released.
#include "tools/win32/helper.h"

namespace helper {

namespace {

INPUT pointerAt(int x, int y, DWORD flags) {
    // Absolute positions are in 1/65536ths of the primary screen.
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = static_cast<LONG>((x * 65536LL + 32768) / ::GetSystemMetrics(SM_CXSCREEN));
    input.mi.dy = static_cast<LONG>((y * 65536LL + 32768) / ::GetSystemMetrics(SM_CYSCREEN));
    input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    return input;
}

bool send(INPUT input) {
    return ::SendInput(1, &input, sizeof(INPUT)) == 1;
}

}  // namespace

// drag X Y DX DY HOLD_MS MOVE_MS: a step of the move every 20 ms.
int drag(const Arguments& args) {
    if (args.size() != 6) {
        emit(L"usage: drag X Y DX DY HOLD_MS MOVE_MS");
        return 2;
    }
    const int x = std::stoi(args[0]), y = std::stoi(args[1]);
    const int dx = std::stoi(args[2]), dy = std::stoi(args[3]);
    const DWORD hold = std::stoul(args[4]), move = std::stoul(args[5]);
    if (!send(pointerAt(x, y, 0)) || !send(pointerAt(x, y, MOUSEEVENTF_LEFTDOWN))) {
        emit(L"failed " + std::to_wstring(::GetLastError()));
        return 1;
    }
    emit(L"pressed " + std::to_wstring(::GetTickCount()));
    ::Sleep(hold);  // the user holding still, not a wait for anything
    const DWORD start = ::GetTickCount();
    emit(L"moving " + std::to_wstring(start));
    for (DWORD elapsed = 0;; elapsed = ::GetTickCount() - start) {
        const double done = elapsed >= move ? 1.0 : static_cast<double>(elapsed) / move;
        send(pointerAt(x + static_cast<int>(dx * done), y + static_cast<int>(dy * done), 0));
        if (done >= 1.0) break;
        ::Sleep(20);
    }
    emit(L"moved " + std::to_wstring(::GetTickCount()));
    send(pointerAt(x + dx, y + dy, MOUSEEVENTF_LEFTUP));
    emit(L"released " + std::to_wstring(::GetTickCount()));
    return 0;
}

}  // namespace helper
