"""Answers a GNOME dialog through the accessibility bus (AT-SPI), as a
screen reader user would: the portal's "Remote desktop" dialog (its "Allow
remote interaction" switch turned on, then Share), or gnome-control-center's
"Add Keyboard Shortcuts" dialog for the global shortcuts portal (Add); or
Cancel. Run as a program of its own (an unresponsive application can block
an AT-SPI call: the caller gives it a deadline), with the session's bus.

Usage: dialog_access.py allow|cancel|tree [remote-desktop|shortcuts]
Prints one line: "absent" (no such dialog yet), "switch off", "switch on",
or "pressed <button>" once it has pressed one; tree: what it sees of the
dialog, on standard error. The remote desktop dialog is GTK 3's
(xdg-desktop-portal-gnome 43) or GTK 4's with libadwaita (44 and later): the
switch is a toggle button, a switch or a switch row, the buttons push
buttons; each is found by its role and its label's words, not its place."""

import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# Each dialog: the words of its application's name and of its title, the
# button that allows, and whether that needs the switch on first.
DIALOGS = {
    "remote-desktop": ("xdg-desktop-portal-gnome", "remote desktop", "share", True),
    "shortcuts": ("global-shortcuts-provider", "keyboard shortcuts", "add", False),
}
# Roles of an on/off control; SWITCH is newer than AT-SPI 2.46 (Debian 12).
TOGGLES = {getattr(Atspi.Role, name) for name in ("TOGGLE_BUTTON", "SWITCH", "CHECK_BOX")
           if hasattr(Atspi.Role, name)}


def words(accessible):
    return (accessible.get_name() or "").replace("_", "").lower()


def descendants(accessible, depth=0):
    yield accessible
    if depth > 40:
        return
    for i in range(accessible.get_child_count()):
        child = accessible.get_child_at_index(i)
        if child is not None:
            yield from descendants(child, depth + 1)


def dialog(application_words, title_words):
    """The application's visible dialog of that title, or None."""
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(i)
        if application is None or application_words not in words(application):
            continue
        for j in range(application.get_child_count()):
            window = application.get_child_at_index(j)
            if (window is not None and title_words in words(window)
                    and window.get_state_set().contains(Atspi.StateType.SHOWING)):
                return window
    return None


def actions(accessible):
    """The names of what can be done to it; [] for none."""
    action = accessible.get_action_iface()
    try:
        return [action.get_action_name(i) for i in range(action.get_n_actions())] \
            if action else []
    except gi.repository.GLib.Error:  # an interface that holds nothing
        return []


def switch(window):
    """The "Allow remote interaction" switch: the one whose name says so, or
    the first toggle of the window. libadwaita's switch row and the switch
    in it both carry the name; only the switch can be toggled."""
    toggles = [a for a in descendants(window)
               if a.get_role() in TOGGLES and "remember" not in words(a) and actions(a)]
    named = [a for a in toggles if "interaction" in words(a)]
    return (named or toggles or [None])[0]


def checked(accessible):
    states = accessible.get_state_set()
    return states.contains(Atspi.StateType.CHECKED) or states.contains(Atspi.StateType.PRESSED)


def button(window, label):
    for accessible in descendants(window):
        # GTK 3 names a button by its label twice, once with its mnemonic.
        if accessible.get_role() == Atspi.Role.PUSH_BUTTON and label in words(accessible).split():
            return accessible
    return None


def press(accessible):
    """Its first action: a button's click, a switch's toggle."""
    accessible.get_action_iface().do_action(0)


def tree(window):
    """What the test sees of the dialog, for its log."""
    for accessible in descendants(window):
        states = [s.value_nick for s in accessible.get_state_set().get_states()]
        print(accessible.get_role_name(), repr(accessible.get_name()), actions(accessible),
              " ".join(states), file=sys.stderr)


def main(what, which="remote-desktop"):
    application_words, title_words, allow_label, needs_switch = DIALOGS[which]
    window = dialog(application_words, title_words)
    if window is None:
        print("absent")
        return
    if what == "tree":
        tree(window)
        return
    if what == "cancel":
        press(button(window, "cancel"))
        print("pressed cancel")
        return
    toggle = switch(window) if needs_switch else None
    on = not needs_switch or (toggle is not None and checked(toggle))
    if what == "allow" and toggle is not None and not on:
        press(toggle)
        on = checked(toggle)
    if what == "allow" and on:
        allow = button(window, allow_label)
        if allow is not None and allow.get_state_set().contains(Atspi.StateType.SENSITIVE):
            press(allow)
            print("pressed " + allow_label)
            return
    print("switch on" if on else "switch off")


if __name__ == "__main__":
    main(*sys.argv[1:3])
