// What the Win32 window system's files share: the Windows headers, the
// conversion of the program's code page 936 texts, fonts, and the look of
// the controls it draws itself.
#pragma once

// platform.h names its constants like the Win32 macros, so it must be read
// before <windows.h> turns those names into numbers; below this point the
// Win32 macros are used, never the ws:: constants.
#include "platform/platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <compare>
#include <cstddef>
#include <vector>

namespace ws::win32 {

// UTF-16 text for the W functions, always NUL-terminated. Not std::wstring:
// from GCC 16 on, its members come from the C++ library's explicit
// instantiation, whose archive member the linker keeps whole (25 KB); a
// vector's are made from the headers, and only those the program uses.
class WideText {
  public:
    WideText() : units_(1, L'\0') {}
    // Room for `length` units, all NUL.
    explicit WideText(std::size_t length) : units_(length + 1, L'\0') {}
    wchar_t* data() { return units_.data(); }
    const wchar_t* c_str() const { return units_.data(); }
    std::size_t size() const { return units_.size() - 1; }
    bool empty() const { return size() == 0; }
    void truncate(std::size_t length) {
        units_.resize(length + 1);
        units_[length] = L'\0';
    }
    auto operator<=>(const WideText&) const = default;
    bool operator==(const WideText&) const = default;

  private:
    std::vector<wchar_t> units_;
};

// Code page 936 bytes to UTF-16, whatever the system's ANSI code page is.
WideText widen(const char* text);

// The font of a control: the face at the character height, or the default GUI
// font when the face is not given or cannot be made. Fonts live until
// releaseFonts().
HFONT fontFor(const Font& font);
void releaseFonts();

COLORREF colourOf(Colour colour);

// Labels and group boxes are windows of our own classes, painted by us.
enum class DrawnKind { Label, GroupBox };
struct Look {
    DrawnKind kind;
    LabelStyle style;
    HFONT font;
};

extern const wchar_t kMainClass[];
extern const wchar_t kLabelClass[];
extern const wchar_t kGroupBoxClass[];

bool registerClasses();
// The program's icon at the large (32 x 32) or small size; null without resources.
HICON programIcon(bool small);
// The look of a window of our own classes, null for any other window.
Look* lookOf(HWND window);
// A window of our classes adopts the look passed with its creation at
// WM_NCCREATE and frees it at WM_NCDESTROY; a creation that failed before
// that leaves the look to be freed here.
void disownLook(Look* look);
LRESULT CALLBACK drawnControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Timers (timers.cpp), for the message loop: delivers one due tick as
// WM_TIMER if a timer is due and no injected click is awaited (true if it
// did); waits until a message comes in or a timer is due.
bool deliverDueTick();
void waitForMessageOrTick();
// The native timer that delivers the ticks in modal loops: armed before our
// loop hands anything to a procedure; a message of it that reaches our own
// loop is taken there (true) and stops it.
void armModalTicks();
bool takeModalPump(const MSG& message);
// Frees the timers of windows that no longer exist.
void timersAfterDestroy();
void killAllTimers();

// Injected clicks (input.cpp): whether a release injected over one of our
// windows has not been taken from the queue yet, how much longer it is
// waited for, and the loop's report that it took a release.
bool injectedClicksPending();
DWORD releaseWaitLeft();
void onButtonReleaseTaken();

}  // namespace ws::win32
