// Loading windows from their definitions, the runtime's window procedure,
// the message loop, destruction and fatal errors.
#include <algorithm>
#include <cstring>

#include "platform/runtime/runtime_state.h"

namespace rt {
namespace {

constexpr const char* kDefinitionUnreadable = "载入窗口模板数据段出错!";
constexpr const char* kStartWindowFailed = "载入启动窗口失败";
constexpr const char* kDisplayLost = "与显示服务器的连接已断开!";
constexpr const char* kDefaultLabelCaption = "标签";

ws::LResult chain(ws::Handle h, unsigned message, ws::WParam wParam, ws::LParam lParam) {
    auto it = runtime().previousProcs.find(h);
    if (it == runtime().previousProcs.end()) return 0;
    return ws::CallWindowProcA(it->second, h, message, wParam, lParam);
}

const HandlerEntry* findHandler(const std::string& name) {
    const HandlerTable& table = programHandlers();
    for (std::size_t i = 0; i < table.count; ++i)
        if (name == table.entries[i].name) return &table.entries[i];
    return nullptr;
}

// Every binding must name a handler of the program of the kind the event needs.
bool bindingsResolve(const WindowDefinition& w) {
    for (const auto& [index, name] : w.events) {
        const HandlerEntry* h = findHandler(name);
        if (index != 0 || h == nullptr || h->plain == nullptr) return false;
    }
    for (const auto& u : w.units) {
        for (const auto& [index, name] : u.events) {
            const HandlerEntry* h = findHandler(name);
            if (index != 0 || h == nullptr) return false;
            bool feedback = u.kind == UnitKind::Label;
            if (feedback ? h->feedback == nullptr : h->plain == nullptr) return false;
            if (u.kind == UnitKind::GroupBox || u.kind == UnitKind::ComboBox) return false;
        }
    }
    return true;
}

void windowDestroyed(Window& window, Unit* unit) {
    if (unit != nullptr) {
        unit->handle = 0;
        unit->interval = 0;  // the window system's timer died with the window
        return;
    }
    window.alive = false;
    for (Unit& u : window.units) {
        u.handle = 0;
        u.interval = 0;
    }
    if (!anyWindowAlive()) ws::PostQuitMessage(0);
}

ws::LResult runtimeWindowProc(ws::Handle h, unsigned message, ws::WParam wParam,
                              ws::LParam lParam) {
    Unit* unit = nullptr;
    Window* window = ownerOf(h, &unit);
    if (window == nullptr) return chain(h, message, wParam, lParam);

    switch (message) {
        case ws::WM_TIMER:
            if (unit != nullptr && unit->definition->kind == UnitKind::Timer && unit->interval > 0)
                raisePlain(unit->plainHandler);
            return 0;
        case ws::WM_FEEDBACK:
            if (unit != nullptr && unit->definition->kind == UnitKind::Label &&
                unit->feedbackHandler != nullptr && handlersMayRun())
                unit->feedbackHandler(static_cast<std::int32_t>(wParam),
                                      static_cast<std::int32_t>(lParam));
            return 0;
        case ws::WM_COMMAND:
            if (((wParam >> 16) & 0xFFFF) == ws::BN_CLICKED) {
                Unit* button = nullptr;
                if (ownerOf(static_cast<ws::Handle>(lParam), &button) == window &&
                    button != nullptr && button->definition->kind == UnitKind::Button) {
                    raiseClick(*button);
                    return 0;
                }
            }
            break;
        case ws::WM_CLOSE:
            // No close-query handler is bound, so a close request always wins;
            // after a fatal error the box decides how the program ends.
            if (unit == nullptr && !runtime().failed) ws::DestroyWindow(h);
            return 0;
        case kDestroyRequest:
            if (!runtime().failed) ws::DestroyWindow(h);
            return 0;
        case ws::WM_ACTIVATE:
            if (unit == nullptr) {
                if ((wParam & 0xFFFF) == ws::WA_INACTIVE) {
                    Unit* focused = nullptr;
                    if (ownerOf(ws::GetFocus(), &focused) == window && focused != nullptr)
                        window->focusOnDeactivation = focused->handle;
                } else {
                    restoreFocus(*window);
                }
                return 0;  // the default answer would put the focus on the window itself
            }
            break;
        case ws::WM_DESTROY: {
            ws::LResult result = chain(h, message, wParam, lParam);
            windowDestroyed(*window, unit);
            return result;
        }
        case ws::WM_NCDESTROY: {
            ws::LResult result = chain(h, message, wParam, lParam);
            runtime().previousProcs.erase(h);
            return result;
        }
        default:
            break;
    }
    return chain(h, message, wParam, lParam);
}

bool subclass(ws::Handle h) {
    ws::WindowLong previous = ws::SetWindowLongA(
        h, ws::GWL_WNDPROC, reinterpret_cast<ws::WindowLong>(&runtimeWindowProc));
    if (previous == 0) return false;
    runtime().previousProcs[h] = reinterpret_cast<ws::WindowProc>(previous);
    return true;
}

ws::ControlKind controlKind(UnitKind kind) {
    switch (kind) {
        case UnitKind::GroupBox:
            return ws::ControlKind::GroupBox;
        case UnitKind::Label:
            return ws::ControlKind::Label;
        case UnitKind::Button:
            return ws::ControlKind::Button;
        case UnitKind::ComboBox:
            return ws::ControlKind::ComboBox;
        default:
            return ws::ControlKind::Hidden;
    }
}

// A drop-down combo box's height covers the box and its opened list.
constexpr int kComboMinimumHeight = 160;

bool createUnit(Window& window, std::size_t index, int id) {
    Unit& unit = window.units[index];
    const UnitDefinition& d = *unit.definition;
    ws::Handle parent = window.handle;
    if (!d.container.empty()) parent = findUnit(window.definition->id, d.container.c_str())->handle;

    unit.caption = d.caption.value_or(d.kind == UnitKind::Label ? kDefaultLabelCaption : "");
    unit.textColour = d.textColour;
    ws::ControlOptions options;
    options.kind = controlKind(d.kind);
    options.parent = parent;
    options.id = id;
    options.left = d.left;
    options.top = d.top;
    options.width = d.width;
    options.height =
        d.kind == UnitKind::ComboBox ? std::max(d.height, kComboMinimumHeight) : d.height;
    options.text = unit.caption.c_str();
    if (d.fontPixels > 0) options.font = {d.fontFace.c_str(), d.fontPixels};
    options.label = {d.textColour, d.backColour, d.wordWrap, d.raised};
    options.defaultButton = d.defaultButton;
    options.tabStop = d.tabStop;

    unit.handle = ws::CreateControl(options);
    if (unit.handle == 0 || !subclass(unit.handle)) return false;

    if (d.kind == UnitKind::ComboBox) {
        for (const std::string& item : d.items) ws::AddComboItem(unit.handle, item.c_str());
        ws::LResult itemHeight = ws::SendMessageA(unit.handle, ws::CB_GETITEMHEIGHT, 0, 0);
        if (itemHeight > 0) ws::SendMessageA(unit.handle, ws::CB_SETITEMHEIGHT, 0, itemHeight + 1);
        ws::SendMessageA(unit.handle, ws::CB_SETCURSEL, static_cast<ws::WParam>(d.selection), 0);
    }
    if (d.kind == UnitKind::Timer && d.interval > 0) {
        unit.interval = d.interval;
        startTimer(unit);
    }
    return true;
}

bool buildWindow(Window& window) {
    const WindowDefinition& d = *window.definition;
    int screenWidth = 0, screenHeight = 0;
    ws::GetScreenSize(&screenWidth, &screenHeight);
    ws::TopLevelOptions options;
    options.title = d.title.c_str();
    options.width = d.width;
    options.height = d.height;
    options.left = (screenWidth - d.width) / 2;
    options.top = (screenHeight - d.height) / 2;
    window.handle = ws::CreateTopLevelWindow(options);
    if (window.handle == 0 || !subclass(window.handle)) return false;

    for (const UnitDefinition& u : d.units) {
        Unit unit;
        unit.definition = &u;
        window.units.push_back(unit);
    }
    for (std::size_t i = 0; i < window.units.size(); ++i) {
        const HandlerEntry* h = nullptr;
        auto bound = window.units[i].definition->events.find(0);
        if (bound != window.units[i].definition->events.end()) h = findHandler(bound->second);
        if (h != nullptr) {
            window.units[i].plainHandler = h->plain;
            window.units[i].feedbackHandler = h->feedback;
        }
    }
    // Containers first; their own order of definition may come later.
    std::vector<bool> created(window.units.size(), false);
    for (std::size_t done = 0; done < window.units.size();) {
        std::size_t before = done;
        for (std::size_t i = 0; i < window.units.size(); ++i) {
            if (created[i]) continue;
            const std::string& container = window.units[i].definition->container;
            Unit* c = container.empty() ? nullptr : findUnit(d.id, container.c_str());
            if (c != nullptr && c->handle == 0) continue;
            if (!createUnit(window, i, static_cast<int>(1001 + i))) return false;
            created[i] = true;
            ++done;
        }
        if (done == before) return false;
    }
    for (const Unit& u : window.units)
        if (u.definition->shown) ws::ShowWindow(u.handle, ws::SW_SHOWNA);
    return true;
}

}  // namespace

Runtime& runtime() {
    static Runtime state;
    return state;
}

Window* findWindow(std::int32_t windowId) {
    for (auto& w : runtime().windows)
        if (w->alive && w->definition->id == windowId) return w.get();
    return nullptr;
}

Unit* findUnit(std::int32_t windowId, const char* name) {
    Window* w = findWindow(windowId);
    if (w == nullptr || name == nullptr) return nullptr;
    for (Unit& u : w->units)
        if (u.definition->name == name) return &u;
    return nullptr;
}

Window* ownerOf(ws::Handle handle, Unit** unit) {
    *unit = nullptr;
    if (handle == 0) return nullptr;
    for (auto& w : runtime().windows) {
        if (!w->alive) continue;
        if (w->handle == handle) return w.get();
        for (Unit& u : w->units)
            if (u.handle == handle) {
                *unit = &u;
                return w.get();
            }
    }
    return nullptr;
}

bool anyWindowAlive() {
    return std::any_of(runtime().windows.begin(), runtime().windows.end(),
                       [](const auto& w) { return w->alive; });
}

bool handlersMayRun() {
    return !runtime().failed && !runtime().ended;
}

void raisePlain(PlainHandler handler) {
    if (handler != nullptr && handlersMayRun()) handler();
}

void raiseClick(Unit& button) {
    raisePlain(button.plainHandler);
}

void initRuntime() {
    auto definitions = parseDefinitions(programWindowDefinition());
    bool valid = definitions.has_value();
    if (valid)
        for (const auto& w : *definitions) valid = valid && bindingsResolve(w);
    if (!valid) fatalError(kDefinitionUnreadable);
    runtime().definitions = std::move(*definitions);
    runtime().initialised = true;
}

void loadStartWindow(std::int32_t definitionId) {
    const WindowDefinition* definition = nullptr;
    for (const auto& d : runtime().definitions)
        if (d.id == definitionId) definition = &d;
    if (!runtime().initialised || definition == nullptr || findWindow(definitionId) != nullptr)
        fatalError(kStartWindowFailed);

    auto& window = runtime().windows.emplace_back(std::make_unique<Window>());
    window->definition = definition;
    Window* w = window.get();
    if (!buildWindow(*w)) fatalError(kStartWindowFailed);

    auto creation = definition->events.find(0);
    if (creation != definition->events.end()) raisePlain(findHandler(creation->second)->plain);

    if (w->alive && ws::IsWindow(w->handle)) {
        ws::ShowWindow(w->handle, ws::SW_SHOWNORMAL);
        restoreFocus(*w);
    }
}

void runMessageLoop() {
    if (!anyWindowAlive()) return;
    runtime().exitCode = ws::RunMessageLoop(&keyFilter);
}

void destroyUnit(std::int32_t windowId, const char* unit, std::int32_t immediately) {
    ws::Handle h = 0;
    if (unit == nullptr) {
        Window* w = findWindow(windowId);
        if (w != nullptr) h = w->handle;
    } else if (Unit* u = findUnit(windowId, unit)) {
        h = u->handle;
    }
    if (h == 0) return;
    if (immediately != 0)
        ws::DestroyWindow(h);
    else
        ws::PostMessageA(h, kDestroyRequest, 0, 0);
}

void fatalError(const char* message) {
    if (!runtime().failed) {
        runtime().failed = true;
        std::string text = "运行时出错!\r\n\r\n错误信息：";
        text += message;
        text += "\r\n";
        ws::MessageBoxA(0, text.c_str(), "错误", ws::MB_ICONSTOP | ws::MB_OK);
        runtime().ended = true;
        ws::Shutdown();
    }
    ws::ExitProcess(-1);
}

void displayLost() {
    fatalError(kDisplayLost);
}

int endProgram() {
    runtime().ended = true;
    ws::Shutdown();
    return runtime().exitCode;
}

}  // namespace rt
