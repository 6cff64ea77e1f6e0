// x-keys: types keys through XTest with exactly the modifiers named, the way
// a keyboard does: F7 is the bare key, shift+Tab is Shift held over Tab.
//   x-keys [--delay MS] KEY...     KEY: a keysym name ("F7", "Down", "space"),
//                                  a keycode ("keycode:75", whatever it types),
//                                  or modifiers and a key: "shift+Tab", "alt+F4"
// Modifier names: shift, ctrl, alt, super (their left keys) or any keysym.
// Each key is pressed and released, the chord's keys in order and released in
// reverse; the server has them all before the next key, MS (12) later.
// Exit status: 0 sent, 1 a key not in the keymap, 2 usage, no display or no
// XTest.
//
// xdotool's key command is not used for this: for a keysym it holds the
// modifiers of the first entry of the key type's map that reaches the
// keysym's level, and the keymaps of xkeyboard-config 2.48 (Debian testing)
// list Alt as one way to the function keys' first level (`map[Alt]= Level1`
// in their type "CTRL+ALT"), so `xdotool key F7` types Alt+F7 there.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <strings.h>

namespace {

KeySym keysymOf(const std::string& name) {
    static const struct {
        const char* alias;
        const char* keysym;
    } aliases[] = {{"shift", "Shift_L"}, {"ctrl", "Control_L"}, {"control", "Control_L"},
                   {"alt", "Alt_L"},     {"super", "Super_L"},  {"meta", "Meta_L"}};
    for (const auto& alias : aliases) {
        if (strcasecmp(name.c_str(), alias.alias) == 0) return XStringToKeysym(alias.keysym);
    }
    return XStringToKeysym(name.c_str());
}

struct Stroke {
    KeyCode keycode;
    bool shifted;  // the keysym is on its key's second level only
};

bool strokeOf(Display* display, const std::string& name, Stroke* stroke) {
    static const std::string keycodePrefix = "keycode:";
    if (name.compare(0, keycodePrefix.size(), keycodePrefix) == 0) {
        char* end = nullptr;
        const long keycode = std::strtol(name.c_str() + keycodePrefix.size(), &end, 10);
        int min = 0, max = 0;
        XDisplayKeycodes(display, &min, &max);
        if (*end != '\0' || end == name.c_str() + keycodePrefix.size() || keycode < min ||
            keycode > max)
            return false;
        *stroke = {static_cast<KeyCode>(keycode), false};
        return true;
    }
    const KeySym keysym = keysymOf(name);
    if (keysym == NoSymbol) return false;
    const KeyCode keycode = XKeysymToKeycode(display, keysym);
    if (keycode == 0) return false;
    stroke->keycode = keycode;
    stroke->shifted = XkbKeycodeToKeysym(display, keycode, 0, 0) != keysym &&
                      XkbKeycodeToKeysym(display, keycode, 0, 1) == keysym;
    return true;
}

// The chord's strokes in pressing order; false with the name of a key that
// the keymap does not have.
bool parseChord(Display* display, const std::string& chord, std::vector<Stroke>* strokes,
                std::string* unknown) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t plus = chord.find('+', start);
        const bool last = plus == std::string::npos;
        const std::string name = chord.substr(start, last ? std::string::npos : plus - start);
        Stroke stroke{};
        if (!strokeOf(display, name, &stroke)) {
            *unknown = name;
            return false;
        }
        if (last && stroke.shifted)
            strokes->push_back({XKeysymToKeycode(display, XK_Shift_L), false});
        strokes->push_back(stroke);
        if (last) return true;
        start = plus + 1;
    }
}

void sendChord(Display* display, const std::vector<Stroke>& strokes) {
    for (const Stroke& stroke : strokes) XTestFakeKeyEvent(display, stroke.keycode, True, 0);
    for (auto it = strokes.rbegin(); it != strokes.rend(); ++it)
        XTestFakeKeyEvent(display, it->keycode, False, 0);
    XSync(display, False);
}

void pause(long milliseconds) {
    timespec delay{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&delay, &delay) != 0) {
    }
}

int usage() {
    std::fprintf(stderr, "usage: x-keys [--delay MS] KEY...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    long delay = 12;
    int first = 1;
    if (first + 1 < argc && std::strcmp(argv[first], "--delay") == 0) {
        char* end = nullptr;
        delay = std::strtol(argv[first + 1], &end, 10);
        if (*end != '\0' || delay < 0) return usage();
        first += 2;
    }
    if (first >= argc) return usage();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "x-keys: cannot open display\n");
        return 2;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "x-keys: the X server has no XTest extension\n");
        return 2;
    }
    // Every key is looked up before the first goes out: no half-typed sequence.
    std::vector<std::vector<Stroke>> chords;
    for (int i = first; i < argc; ++i) {
        std::vector<Stroke> strokes;
        std::string unknown;
        if (!parseChord(display, argv[i], &strokes, &unknown)) {
            std::fprintf(stderr, "x-keys: no key named %s in the keymap\n", unknown.c_str());
            XCloseDisplay(display);
            return 1;
        }
        chords.push_back(strokes);
    }
    for (std::size_t i = 0; i < chords.size(); ++i) {
        if (i > 0) pause(delay);
        sendChord(display, chords[i]);
    }
    XCloseDisplay(display);
    return 0;
}
