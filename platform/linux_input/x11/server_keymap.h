// The keyboard mapping as the X server has it at the moment of reading, over
// xcb: Xlib's copy on Qt's display is never brought up to date, since Qt, not
// Xlib, reads the events that announce a new mapping.
#pragma once

#include <cstdint>
#include <vector>

#include <xcb/xcb.h>

namespace ws::linux_input {

class ServerKeymap {
  public:
    // Empty when the server does not answer.
    explicit ServerKeymap(xcb_connection_t* connection);

    // The keycodes whose key types the keysym without a modifier in the first
    // group; failing these, the first keycode that has it anywhere, as
    // XKeysymToKeycode finds it. Empty when no key has it.
    std::vector<xcb_keycode_t> keycodesTyping(xcb_keysym_t keysym) const;
    // The bit of the first modifier that a key having the keysym is mapped to,
    // 0 when none is.
    std::uint16_t modifierMaskOf(xcb_keysym_t keysym) const;

  private:
    bool keycodeHas(xcb_keycode_t keycode, xcb_keysym_t keysym) const;

    xcb_keycode_t firstKeycode_ = 0;
    int keysymsPerKeycode_ = 0;
    std::vector<xcb_keysym_t> keysyms_;
    int keycodesPerModifier_ = 0;
    std::vector<xcb_keycode_t> modifierKeycodes_;  // eight rows, 0 for none
};

}  // namespace ws::linux_input
