// Keys typed by the helper reach the system's input stream like a user's:
// registered hotkeys first, then the foreground window's focused control.
#include <map>

#include "tools/win32/helper.h"

namespace helper {

namespace {

struct Chord {
    std::vector<WORD> modifiers;
    WORD key;
};

bool parseChord(const std::wstring& name, Chord* chord) {
    static const std::map<std::wstring, WORD> keys = {
        {L"F4", VK_F4},       {L"F7", VK_F7},     {L"F8", VK_F8},
        {L"Esc", VK_ESCAPE},  {L"Tab", VK_TAB},   {L"Enter", VK_RETURN},
        {L"Space", VK_SPACE}, {L"Down", VK_DOWN}, {L"Up", VK_UP},
    };
    static const std::map<std::wstring, WORD> modifiers = {
        {L"Shift", VK_SHIFT}, {L"Ctrl", VK_CONTROL}, {L"Alt", VK_MENU}};
    std::wstring rest = name;
    chord->modifiers.clear();
    for (std::size_t plus; (plus = rest.find(L'+')) != std::wstring::npos;) {
        auto m = modifiers.find(rest.substr(0, plus));
        if (m == modifiers.end()) return false;
        chord->modifiers.push_back(m->second);
        rest = rest.substr(plus + 1);
    }
    auto k = keys.find(rest);
    if (k == keys.end()) return false;
    chord->key = k->second;
    return true;
}

INPUT keyInput(WORD key, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = static_cast<WORD>(::MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

}  // namespace

int sendKeys(const Arguments& names) {
    std::vector<INPUT> inputs;
    for (const std::wstring& name : names) {
        Chord chord;
        if (!parseChord(name, &chord)) {
            emit(L"unknown key " + name);
            return 2;
        }
        for (WORD m : chord.modifiers) inputs.push_back(keyInput(m, false));
        inputs.push_back(keyInput(chord.key, false));
        inputs.push_back(keyInput(chord.key, true));
        for (auto m = chord.modifiers.rbegin(); m != chord.modifiers.rend(); ++m)
            inputs.push_back(keyInput(*m, true));
    }
    // The time the keys went out, on the clock of the messages' own times.
    DWORD at = ::GetTickCount();
    UINT sent = ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    emit(L"sent " + std::to_wstring(sent) + L" at " + std::to_wstring(at));
    return sent == inputs.size() ? 0 : 1;
}

}  // namespace helper
