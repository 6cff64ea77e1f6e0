#include "platform/linux_input/x11/server_keymap.h"

#include <cstdlib>

namespace ws::linux_input {

ServerKeymap::ServerKeymap(xcb_connection_t* connection) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    firstKeycode_ = setup->min_keycode;
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    auto keyboardCookie = xcb_get_keyboard_mapping(connection, firstKeycode_, count);
    auto modifierCookie = xcb_get_modifier_mapping(connection);
    if (xcb_get_keyboard_mapping_reply_t* reply =
            xcb_get_keyboard_mapping_reply(connection, keyboardCookie, nullptr)) {
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply);
        keysyms_.assign(keysyms, keysyms + xcb_get_keyboard_mapping_keysyms_length(reply));
        keysymsPerKeycode_ = reply->keysyms_per_keycode;
        std::free(reply);
    }
    if (xcb_get_modifier_mapping_reply_t* reply =
            xcb_get_modifier_mapping_reply(connection, modifierCookie, nullptr)) {
        const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(reply);
        modifierKeycodes_.assign(keycodes,
                                 keycodes + xcb_get_modifier_mapping_keycodes_length(reply));
        keycodesPerModifier_ = reply->keycodes_per_modifier;
        std::free(reply);
    }
}

bool ServerKeymap::keycodeHas(xcb_keycode_t keycode, xcb_keysym_t keysym) const {
    if (keycode < firstKeycode_ || keysym == 0) return false;
    const std::size_t row = static_cast<std::size_t>(keycode - firstKeycode_) * keysymsPerKeycode_;
    for (int column = 0; column < keysymsPerKeycode_ && row + column < keysyms_.size(); ++column) {
        if (keysyms_[row + column] == keysym) return true;
    }
    return false;
}

std::vector<xcb_keycode_t> ServerKeymap::keycodesTyping(xcb_keysym_t keysym) const {
    std::vector<xcb_keycode_t> keycodes;
    if (keysymsPerKeycode_ == 0 || keysym == 0) return keycodes;
    const std::size_t rows = keysyms_.size() / keysymsPerKeycode_;
    for (std::size_t row = 0; row < rows; ++row) {
        if (keysyms_[row * keysymsPerKeycode_] == keysym)
            keycodes.push_back(static_cast<xcb_keycode_t>(firstKeycode_ + row));
    }
    // Column by column, lowest keycode first, as Xlib searches.
    for (int column = 1; column < keysymsPerKeycode_ && keycodes.empty(); ++column) {
        for (std::size_t row = 0; row < rows; ++row) {
            if (keysyms_[row * keysymsPerKeycode_ + column] == keysym) {
                keycodes.push_back(static_cast<xcb_keycode_t>(firstKeycode_ + row));
                break;
            }
        }
    }
    return keycodes;
}

std::uint16_t ServerKeymap::modifierMaskOf(xcb_keysym_t keysym) const {
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int k = 0; k < keycodesPerModifier_; ++k) {
            const std::size_t index = static_cast<std::size_t>(modifier) * keycodesPerModifier_ + k;
            if (index < modifierKeycodes_.size() && keycodeHas(modifierKeycodes_[index], keysym))
                return static_cast<std::uint16_t>(1u << modifier);
        }
    }
    return 0;
}

}  // namespace ws::linux_input
