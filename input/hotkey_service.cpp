#include "input/hotkey_service.h"

namespace {

constexpr std::uint32_t kFirstHotkeyId = 0x80E9;

// Process-wide, owned by the service alone.
std::int32_t registrationCount = 0;
std::uint32_t highestHotkeyId = 0;
ws::Handle receiverWindow = 0;
ws::WindowProc savedWindowProc = nullptr;

}  // namespace

std::int32_t hotkeyModifierFlags(std::int32_t modifierCode) {
    static const std::int32_t flags[] = {
        0,
        ws::MOD_CONTROL,
        ws::MOD_SHIFT,
        ws::MOD_CONTROL | ws::MOD_SHIFT,
        ws::MOD_ALT,
        ws::MOD_CONTROL | ws::MOD_ALT,
        ws::MOD_SHIFT | ws::MOD_ALT,
        ws::MOD_CONTROL | ws::MOD_SHIFT | ws::MOD_ALT,
    };
    if (modifierCode >= 1 && modifierCode <= 6) return flags[modifierCode];
    return modifierCode;
}

std::int32_t registerHotkey(std::int32_t hostWindow, std::int32_t receiver,
                            std::int32_t modifierCode, std::int32_t virtualKey) {
    receiverWindow = receiver;
    std::int32_t flags = hotkeyModifierFlags(modifierCode);
    if (savedWindowProc == nullptr)
        savedWindowProc = reinterpret_cast<ws::WindowProc>(ws::SetWindowLongA(
            hostWindow, ws::GWL_WNDPROC, reinterpret_cast<ws::WindowLong>(&hotkeyWindowProc)));
    ++registrationCount;
    std::uint32_t id = 0x80E8u + static_cast<std::uint32_t>(registrationCount);
    highestHotkeyId = id;
    if (ws::RegisterHotKey(hostWindow, static_cast<int>(id), static_cast<unsigned>(flags),
                           static_cast<unsigned>(virtualKey)) == 0)
        return 0;
    return static_cast<std::int32_t>(id);
}

ws::LResult hotkeyWindowProc(ws::Handle window, unsigned message, ws::WParam wParam,
                             ws::LParam lParam) {
    std::uint32_t id = static_cast<std::uint32_t>(wParam);
    if (message == ws::WM_HOTKEY && id >= kFirstHotkeyId && id <= highestHotkeyId)
        ws::SendMessageA(receiverWindow, ws::WM_FEEDBACK, wParam, 0);
    return ws::CallWindowProcA(savedWindowProc, window, message, wParam, lParam);
}

void resetHotkeyService() {
    registrationCount = 0;
    highestHotkeyId = 0;
    receiverWindow = 0;
    savedWindowProc = nullptr;
}
