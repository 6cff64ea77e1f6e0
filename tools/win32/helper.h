// The Wine tests' helper: sends keys and close requests, owns a click target
// that logs what it receives, and reports windows, focus and hotkeys. Every
// sub-command writes UTF-8 lines to standard output.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <vector>

namespace helper {

using Arguments = std::vector<std::wstring>;

// One line, UTF-8, flushed at once so that a test polling the file sees it.
void emit(const std::wstring& line);
std::wstring hex(unsigned long long value);

// A window named on the command line: "hwnd:0x1F2" or "0x1F2" (a handle),
// "hex:<UTF-8 bytes in hex>" (a title, whatever the locale), or a plain title.
HWND findWindow(const std::wstring& selector);
// Every top-level window with the title the selector names.
std::vector<HWND> findWindows(const std::wstring& selector);

// "WM_LBUTTONDOWN" and so on for the button messages, null for the others.
const wchar_t* buttonMessageName(UINT message);

int sendKeys(const Arguments& names);
int runInputRecorder(const Arguments& args);
int reportTimerTicks(const Arguments& args);
int listModules(const Arguments& args);
int runClickTarget(const Arguments& rect);
int describeWindow(const Arguments& args);
int listChildren(const Arguments& args);
int waitForWindow(const Arguments& args, bool appear);
int reportFocus(const Arguments& args);
int activate(const Arguments& args);
int requestClose(const Arguments& args);
int clickCloseBox(const Arguments& args);
int drag(const Arguments& args);
int tryHotkey(const Arguments& args);
int reportResources(const Arguments& args);

}  // namespace helper
