// The one interface that app/ and input/ call, and that the form runtime
// builds on: the window-system calls (namespace ws) and the form-runtime
// commands (namespace rt).
//
// The window-system half is shaped like the Win32 calls it stands for, so
// that platform/win32/ is a thin pass-through; platform/x11/ and
// platform/fake/ give the same contracts. Exactly one window system is linked
// into a program. Texts crossing this interface are NUL-terminated code page
// 936 byte strings; window systems convert them for display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace ws {

// Pointer-sized, so that a WindowProc has the calling shape of a native
// window procedure on 64-bit Windows.
using Handle = std::intptr_t;
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;
using WindowLong = std::intptr_t;
using WindowProc = LResult (*)(Handle window, unsigned message, WParam wParam, LParam lParam);

struct Point {
    std::int32_t x;
    std::int32_t y;
};

// Messages that cross the seam. Values are the Win32 ones.
enum : unsigned {
    WM_DESTROY = 0x0002,
    WM_ACTIVATE = 0x0006,
    WM_CLOSE = 0x0010,
    WM_NCDESTROY = 0x0082,  // the last message a window receives, after its children
    WM_KEYDOWN = 0x0100,
    WM_COMMAND = 0x0111,
    WM_TIMER = 0x0113,
    WM_HOTKEY = 0x0312,
    WM_USER = 0x0400,
    WM_FEEDBACK = 0x8075,  // hotkey service -> receiver label
};

// Combo-box messages (answered by the combo box's own window procedure).
enum : unsigned {
    CB_GETCURSEL = 0x0147,
    CB_SETCURSEL = 0x014E,
    CB_SETITEMHEIGHT = 0x0153,
    CB_GETITEMHEIGHT = 0x0154,
};

enum : unsigned { BN_CLICKED = 0 };  // WM_COMMAND notification code
enum : unsigned { WA_INACTIVE = 0, WA_ACTIVE = 1 };
constexpr int GWL_WNDPROC = -4;

enum : unsigned {
    MOUSEEVENTF_MOVE = 0x0001,
    MOUSEEVENTF_LEFTDOWN = 0x0002,
    MOUSEEVENTF_LEFTUP = 0x0004,
    MOUSEEVENTF_RIGHTDOWN = 0x0008,
    MOUSEEVENTF_RIGHTUP = 0x0010,
    MOUSEEVENTF_ABSOLUTE = 0x8000,
};

// RegisterHotKey modifier flags; also the modifier set of a KeyFilter call.
enum : unsigned { MOD_ALT = 0x0001, MOD_CONTROL = 0x0002, MOD_SHIFT = 0x0004 };

enum : unsigned {
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_F4 = 0x73,
    VK_F7 = 0x76,
    VK_F8 = 0x77,
};

enum : unsigned { MB_OK = 0x0000, MB_ICONSTOP = 0x0010 };
enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWNA = 8 };

// 0x00BBGGRR; kDefaultColour is drawn as the button-face system colour.
using Colour = std::uint32_t;
constexpr Colour kDefaultColour = 0xFF000000u;

enum class ControlKind {
    GroupBox,  // captioned frame; parent of the controls it contains
    Label,     // static text drawn by the label rules (see LabelStyle)
    Button,    // push button
    ComboBox,  // drop-down list without edit field
    Hidden,    // a plain, never-shown window (a timer unit's own window)
};

struct Font {
    const char* face = nullptr;  // null: the default GUI font
    int pixelHeight = 0;         // character height without internal leading
};

// How a label paints: fill with back, then the caption transparently in text
// (SetTextColor), left-aligned. Without wrap the caption is one line centred
// vertically; with wrap it breaks at CR LF and at the width, from the top.
// Raised: a white copy one pixel right and down is drawn first.
struct LabelStyle {
    Colour text = 0x00000000;
    Colour back = kDefaultColour;
    bool wordWrap = false;
    bool raised = false;
};

struct TopLevelOptions {
    const char* title = "";
    int left = 0, top = 0;      // outer position, screen coordinates
    int width = 0, height = 0;  // outer size, frame and title bar included
};

struct ControlOptions {
    ControlKind kind = ControlKind::Hidden;
    Handle parent = 0;
    int id = 0;  // the unit's numeric identifier; WM_COMMAND carries it
    int left = 0, top = 0, width = 0, height = 0;  // in the parent's client area
    const char* text = "";
    Font font;
    LabelStyle label;            // labels: colours and effects; group boxes: caption colour
    bool defaultButton = false;  // buttons: default-push style
    bool tabStop = false;
};

// Called by the window system for every key press in a window of the program
// before the focused control sees it; true consumes the key. `window` is the
// focused window (or the top-level window when no control has the focus).
// Keys that go to a combo box's open drop-down list (Esc and Enter close it)
// are the list's, and do not come here.
using KeyFilter = bool (*)(Handle window, unsigned virtualKey, unsigned modifiers);

// --- process -------------------------------------------------------------
// Prepares the window framework. Without a display it returns false and the
// program goes on: creating a window then fails.
bool Startup(int argc, char** argv);
void Shutdown();
[[noreturn]] void ExitProcess(int code);
void* HeapAlloc(std::size_t size);  // null on failure
void HeapFree(void* block);

// --- windows and controls -------------------------------------------------
// New windows are hidden and carry the window system's default procedure
// (close request -> DestroyWindow; combo messages answered; the rest ignored).
Handle CreateTopLevelWindow(const TopLevelOptions& options);  // 0 on failure
Handle CreateControl(const ControlOptions& options);          // 0 on failure
void AddComboItem(Handle combo, const char* text);
bool DestroyWindow(Handle window);  // WM_DESTROY to the window, then its children
bool IsWindow(Handle window);
bool ShowWindow(Handle window, int command);
Handle GetFocus();
void SetFocus(Handle window);
void GetScreenSize(int* width, int* height);  // the primary screen, in pixels
bool SetWindowTextA(Handle window, const char* text);
bool InvalidateRect(Handle window, const void* rect, bool erase);
void SetLabelStyle(Handle label, const LabelStyle& style);

// --- window procedures and messages ----------------------------------------
WindowLong SetWindowLongA(Handle window, int index, WindowLong value);  // 0 on failure
WindowLong GetWindowLongA(Handle window, int index);
LResult CallWindowProcA(WindowProc proc, Handle window, unsigned message, WParam wParam,
                        LParam lParam);
LResult SendMessageA(Handle window, unsigned message, WParam wParam, LParam lParam);
bool PostMessageA(Handle window, unsigned message, WParam wParam, LParam lParam);
void PostQuitMessage(int exitCode);
// Takes and dispatches messages until WM_QUIT is taken; returns its exit code.
int RunMessageLoop(KeyFilter keyFilter);

// --- timers, hotkeys, cursor, injected input --------------------------------
std::uintptr_t SetTimer(Handle window, std::uintptr_t id, unsigned milliseconds, void* callback);
bool KillTimer(Handle window, std::uintptr_t id);
int RegisterHotKey(Handle window, int id, unsigned modifiers, unsigned virtualKey);
int GetCursorPos(Point* point);
int SetCursorPos(int x, int y);
void mouse_event(unsigned flags, unsigned dx, unsigned dy, unsigned data, std::uintptr_t extraInfo);

// --- the rest ----------------------------------------------------------------
// Without a display the box cannot be shown: the text goes to standard error.
int MessageBoxA(Handle owner, const char* text, const char* caption, unsigned type);
int wsprintfA(char* out, const char* format, std::int32_t value);  // format "%d" only

}  // namespace ws

namespace rt {

// Handlers bound by name in the window definition.
using PlainHandler = void (*)();
using FeedbackHandler = void (*)(std::int32_t first, std::int32_t second);

struct HandlerEntry {
    const char* name;
    PlainHandler plain;        // period, click and creation events
    FeedbackHandler feedback;  // feedback events
};

struct HandlerTable {
    const HandlerEntry* entries;
    std::size_t count;
};

struct Bytes {
    const unsigned char* data;
    std::size_t size;
};

// A hotkey of the program as a named command, for desktops that bind global
// keys to named actions, and for the command line that stands in for keys
// where a desktop gives none.
struct HotkeyCommand {
    const char* name;   // on the command line: --start, --stop
    const char* label;  // shown in a desktop's shortcut settings
    std::int32_t modifiers;
    std::int32_t virtualKey;
};

struct HotkeyCommandTable {
    const HotkeyCommand* entries;
    std::size_t count;
};

void initRuntime();
void loadStartWindow(std::int32_t definitionId);
void runMessageLoop();
// `unit` null names the window itself. A window is destroyed later, from the
// message loop, unless `immediately` is non-zero.
void destroyUnit(std::int32_t windowId, const char* unit = nullptr, std::int32_t immediately = 0);

std::int32_t readIntProperty(std::int32_t windowId, const char* unit, std::int32_t index);
void writeIntProperty(std::int32_t windowId, const char* unit, std::int32_t index,
                      std::int32_t value);
char* readTextProperty(std::int32_t windowId, const char* unit, std::int32_t index);
void writeTextProperty(std::int32_t windowId, const char* unit, std::int32_t index,
                       const char* text);

std::int32_t getCursorX();
std::int32_t getCursorY();
char* toText(std::int32_t value);
std::int32_t randomInt(std::optional<std::int32_t> lower = std::nullopt,
                       std::optional<std::int32_t> upper = std::nullopt);
void* allocMemory(std::int32_t size);
void freeMemory(void* block);
std::int32_t getWindowHandle(std::int32_t windowId, const char* unit = nullptr);

[[noreturn]] void fatalError(const char* message);
// Called by the window system once its connection to the display has broken:
// nothing can be shown or injected any more, so the run ends as a fatal error.
[[noreturn]] void displayLost();

}  // namespace rt

// Provided by the program (app/): its start routine, the handlers its window
// definition binds, the definition itself as built into the program, and its
// hotkeys as named commands.
std::int32_t programEntry();
const rt::HandlerTable& programHandlers();
rt::Bytes programWindowDefinition();
const rt::HotkeyCommandTable& programHotkeyCommands();
