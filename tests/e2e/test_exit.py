"""Every way out of the program ends it with exit code 0; keys with a
modifier that the window does not take leave it running."""

import unittest

from harness import ClickerTestCase, tool, wait_until


class ExitTest(ClickerTestCase):
    def _close_box(self, clicker):
        # The frame's close button sits at the right end of openbox's title bar.
        x, y, w, h, left, right, top, bottom = self.session.geometry(clicker.window)
        self.session.click(x + w + right - 1 - top // 2, y - top // 2)

    def _window_menu_close(self, clicker):
        shown = lambda: {line.split()[0] for line in self.session.run(
            [tool("x-probe"), "toplevels"]).splitlines()}
        before = shown()
        self.session.key("alt+space")
        # Keys reach the menu only once openbox has it open and grabs the keyboard.
        wait_until(lambda: shown() - before, 5, "the window menu")
        self.session.key("Up", "Return")  # the last entry: Close

    def _exit_button(self, clicker):
        self.session.click(*self.session.unit_point(clicker.window, "按钮5"))

    WAYS_OUT = {
        "Esc": lambda self, clicker: self.session.key("Escape"),
        "Enter right after start": lambda self, clicker: self.session.key("Return"),
        "Alt+F4": lambda self, clicker: self.session.key("alt+F4"),
        "WM_DELETE_WINDOW from x-close": lambda self, clicker: self.session.run(
            [tool("x-close"), "--id", hex(clicker.window)]),
        "wmctrl -c": lambda self, clicker: self.session.run(
            ["wmctrl", "-i", "-c", hex(clicker.window)]),
        "window menu Close": _window_menu_close,
        "close box": _close_box,
        "Exit button": _exit_button,
    }

    def test_each_way_out_ends_with_exit_code_0(self):
        for name, leave in self.WAYS_OUT.items():
            with self.subTest(name), self.fresh_session(name):
                clicker = self.start()
                leave(self, clicker)
                self.assert_exits(clicker, 0)
                self.assertIsNone(self.session.find_window(), "window gone")

    def test_keys_with_modifiers_do_not_close(self):
        clicker = self.start()
        # The window is mapped before it is painted: two credit refreshes
        # mean its first paint is done.
        self.session.wait_for_refreshes(clicker.window)
        kind_box = self.session.unit_rect(clicker.window, "组合框1", inset=2)
        untouched = self.session.grab(kind_box)
        for keys in ("shift+Escape", "ctrl+Escape", "shift+Return", "ctrl+Return"):
            with self.subTest(keys):
                # Down after the key changes the focused kind box: once that
                # shows, the key before it has been handled too.
                self.session.key(keys, "Down")
                wait_until(lambda: self.session.grab(kind_box) != untouched, 5,
                           f"the kind box to change after {keys} Down")
                self.assertTrue(clicker.running(), f"{keys} ended the program")
                self.session.key("Up")
                wait_until(lambda: self.session.grab(kind_box) == untouched, 5,
                           "the kind box to show its first item again")
        self.session.screenshot("still-open", clicker.window)
        self.session.key("Escape")
        self.assert_exits(clicker, 0)

    def test_esc_and_enter_with_a_list_open_go_to_the_list(self):
        """Esc closes the list, Enter takes the item under its cursor; closed,
        the list leaves both keys to the window again."""
        for keys in (["Escape"], ["Down", "Return"]):
            with self.subTest(keys), self.fresh_session(keys[-1]):
                clicker = self.start()
                self.session.wait_for_refreshes(clicker.window)
                kind_box = self.session.unit_rect(clicker.window, "组合框1", inset=2)
                first_item = self.session.grab(kind_box)
                popups = lambda: {line.split()[0] for line in self.session.run(
                    [tool("x-probe"), "toplevels"]).splitlines() if line.endswith("override")}
                before = popups()
                self.session.key("alt+Down")
                wait_until(lambda: popups() - before, 5, "the list open")
                self.session.key(*keys)
                wait_until(lambda: not popups() - before, 5, "the list closed")
                if keys[-1] == "Return":
                    wait_until(lambda: self.session.grab(kind_box) != first_item, 5,
                               "the item under the list's cursor taken")
                else:
                    self.assertEqual(self.session.grab(kind_box), first_item, "the item kept")
                self.assertTrue(clicker.running(), f"{keys[-1]} with the list open ended it")
                self.session.key(keys[-1])
                self.assert_exits(clicker, 0)


if __name__ == "__main__":
    unittest.main()
