"""The main window under Wine: where it stands and what it shows, the focus
keys, and its texts under a Chinese and a non-Chinese system locale."""
import subprocess
import unittest

from wine_session import (CHINESE, CREDIT_LABEL, EXIT_BUTTON, KIND_COMBO, NON_CHINESE,
                          RATE_COMBO, READOUT_LABEL, RECEIVER_LABEL, START_BUTTON, STOP_BUTTON,
                          TITLE, SessionTestCase, credit_caption, wait_until)

WS_THICKFRAME, WS_MINIMIZEBOX, WS_MAXIMIZEBOX = 0x00040000, 0x00020000, 0x00010000
WS_CAPTION, WS_SYSMENU, WS_TABSTOP = 0x00C00000, 0x00080000, 0x00010000
WS_EX_TOPMOST, WS_EX_TOOLWINDOW = 0x8, 0x80
BS_DEFPUSHBUTTON, CBS_DROPDOWNLIST, CBS_SORT = 0x1, 0x3, 0x100

# What each shown unit says, by unit id.
CAPTIONS = {
    1004: "作者信息", 1014: "鼠标点击", 1015: "鼠标所在位置", 1016: "",
    CREDIT_LABEL: credit_caption(), 1011: "鼠标单击速度", 1013: "鼠标点击类型",
    START_BUTTON: "开始点击/F7", STOP_BUTTON: "停止点击/F8", EXIT_BUTTON: "退 出",
}
ITEMS = {
    KIND_COMBO: ["左键单击", "左键双击", "右键单击", "右键双击"],
    RATE_COMBO: ["1毫秒/下", "50毫秒/下", "500毫秒/下", "1000毫秒/下"],
}
FOCUS_ORDER = [KIND_COMBO, RATE_COMBO, START_BUTTON, STOP_BUTTON, EXIT_BUTTON]


class WindowTest(SessionTestCase):
    def test_window_is_centred_with_its_title_and_fixed_frame(self):
        p = self.run_program()
        w = p.window()
        self.assertEqual(w["title"], TITLE)
        self.assertEqual(w["count"], "1")
        left, top, right, bottom = (int(v) for v in w["rect"].split())
        screen_width, screen_height = (int(v) for v in w["screen"].split())
        self.assertEqual((right - left, bottom - top), (295, 186), "outer size")
        self.assertEqual((left, top), ((screen_width - 295) // 2, (screen_height - 186) // 2))
        # The client area is what the fixed frame leaves, without padding, and
        # holds every control: on Windows 10 and 11, whose title bar the
        # session's prefix has, a 3-pixel frame and a 23-pixel title bar.
        client_width, client_height = (int(v) for v in w["client"].split()[2:])
        client_left, client_top = (int(v) for v in w["client-origin"].split())
        border = client_left - left
        print("\nclient area %d x %d, border %d" % (client_width, client_height, border))
        self.assertEqual((client_width, client_height, border), (289, 157, 3))
        self.assertEqual((right - client_left - client_width, bottom - client_top - client_height),
                         (border, border), "the frame as wide on every side but the title bar")
        for unit, child in p.children().items():
            if child["visible"]:
                c_left, c_top, c_right, c_bottom = child["rect"]
                self.assertTrue(client_left <= c_left and c_right <= client_left + client_width and
                                client_top <= c_top and c_bottom <= client_top + client_height,
                                "unit %d inside the client area" % unit)
        style, ex_style = int(w["style"], 16), int(w["exstyle"], 16)
        self.assertEqual(style & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU)
        self.assertEqual(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0,
                         "no resizing frame, no minimise or maximise box")
        self.assertEqual(ex_style & (WS_EX_TOPMOST | WS_EX_TOOLWINDOW), 0,
                         "not topmost, and a taskbar button")
        self.assertEqual(w["foreground"], "1")
        self.assertEqual(w["unicode"], "1")

    def test_common_controls_6_are_loaded_for_the_manifest(self):
        p = self.run_program()
        lines, code = self.session.helper("modules", p.handle)
        self.assertEqual(code, 0, lines)
        modules = {line.split(" ", 1)[1].lower() for line in lines if line.startswith("module ")}
        self.assertIn("user32.dll", modules)
        self.assertIn("comctl32.dll", modules, "the buttons and drop-down lists are version 6's")

    def test_units_show_their_captions_items_and_selections(self):
        p = self.run_program()
        children = p.children()
        for unit, caption in CAPTIONS.items():
            with self.subTest(unit=unit):
                self.assertEqual(children[unit]["text"], caption)
                self.assertTrue(children[unit]["visible"])
        for unit, items in ITEMS.items():
            with self.subTest(unit=unit):
                combo = children[unit]
                self.assertEqual(combo["items"], items, "in definition order, not sorted")
                self.assertEqual(combo["selected"], 0)
                self.assertEqual(combo["text"], items[0])
                self.assertEqual(combo["style"] & (0xF | CBS_SORT), CBS_DROPDOWNLIST)
                self.assertTrue(combo["style"] & WS_TABSTOP)
        for button in (START_BUTTON, STOP_BUTTON, EXIT_BUTTON):
            self.assertEqual(children[button]["style"] & 0xF, BS_DEFPUSHBUTTON)
        self.assertEqual([u for u, c in children.items() if not c["unicode"]], [],
                         "every window stays Unicode after the runtime replaced its procedure")
        hidden = [unit for unit, c in children.items() if not c["visible"]]
        self.assertEqual(sorted(hidden), [1001, RECEIVER_LABEL, 1005],
                         "the two timers and the hotkey receiver are never shown")

    def test_readout_follows_the_cursor(self):
        p = self.run_program()
        for x, y in ((333, 444), (0, 0), (1279, 1023)):
            self.session.move_cursor(x, y)
            wait_until(lambda: p.children()[READOUT_LABEL]["text"] == "%d,%d" % (x, y), 10,
                       "the readout to show %d,%d" % (x, y))

    def test_tab_and_shift_tab_walk_the_focus_order(self):
        p = self.run_program()
        wait_until(lambda: p.focus() == KIND_COMBO, 10, "the focus on the kind combo box")
        for expected in FOCUS_ORDER[1:] + FOCUS_ORDER[:1]:
            self.session.keys("Tab")
            wait_until(lambda: p.focus() == expected, 10, "Tab to %d" % expected)
        for expected in reversed(FOCUS_ORDER):
            self.session.keys("Shift+Tab")
            wait_until(lambda: p.focus() == expected, 10, "Shift+Tab to %d" % expected)

    def test_focus_returns_after_another_window_was_active(self):
        p = self.run_program()
        wait_until(lambda: p.focus() == KIND_COMBO, 10, "the first focus")
        self.session.keys("Tab", "Tab")
        wait_until(lambda: p.focus() == START_BUTTON, 10, "the focus on the Start button")
        other = self.click_target(activatable=True)
        self.session.command("activate", other.handle)
        wait_until(lambda: p.window()["foreground"] == "0", 10, "the program to lose activation")
        p.activate()
        wait_until(lambda: p.focus() == START_BUTTON, 10, "the focus to come back")


class TextsTest(SessionTestCase):
    """Texts are converted from code page 936 explicitly, so the window looks
    the same whatever the ANSI code page of the system is."""

    def window_pixels(self, lang):
        self.assertEqual(self.session.helper("acp", lang=lang)[0],
                         ["acp 936" if lang == CHINESE else "acp 1252"])
        self.session.move_cursor(3, 3)  # the same readout in both pictures
        p = self.run_program(lang=lang)
        wait_until(lambda: p.children()[READOUT_LABEL]["text"] == "3,3", 10, "the readout")
        children = p.children()
        for unit, caption in CAPTIONS.items():
            self.assertEqual(children[unit]["text"], caption, "unit %d under %s" % (unit, lang))
        w = p.window()
        rect = tuple(int(v) for v in w["rect"].split())
        client_top = int(w["client-origin"].split()[1])
        path = self.session.screenshot("window-" + lang.split(".")[0], rect)
        raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                             stdout=subprocess.PIPE).stdout
        width = rect[2] - rect[0]
        # Where texts are: the title bar and every unit with a caption or items,
        # but the credit label, which changes colour ten times a second.
        areas = [(rect[0], rect[1], rect[2], client_top)]
        areas += [children[u]["rect"] for u in list(CAPTIONS) + list(ITEMS)
                  if u not in (CREDIT_LABEL, 1016)]
        credit = children[CREDIT_LABEL]["rect"]
        pixels = {}
        for left, top, right, bottom in areas:
            for y in range(top, bottom):
                for x in range(left, right):
                    if credit[0] <= x < credit[2] and credit[1] <= y < credit[3]:
                        continue
                    i = 3 * ((y - rect[1]) * width + (x - rect[0]))
                    pixels[x - rect[0], y - rect[1]] = raw[i:i + 3]
        self.session.command("close", p.handle)
        self.assertEqual(p.exit_code(), 0)
        return pixels

    def test_window_renders_alike_under_chinese_and_non_chinese_locales(self):
        chinese = self.window_pixels(CHINESE)
        other = self.window_pixels(NON_CHINESE)
        self.assertEqual(len(chinese), len(other))
        differing = [xy for xy in chinese if chinese[xy] != other[xy]]
        self.assertEqual(differing[:20], [], "%d pixels differ" % len(differing))
        def red(x, y):
            r, g, b = chinese[x, y]
            return r > 160 and g < 80 and b < 80

        self.assertGreater(sum(1 for xy in chinese if red(*xy)), 200, "red captions are drawn")
        icon = [(x, y) for x, y in chinese if x < 24 and y < 22 and red(x, y)]
        self.assertGreater(len(icon), 15, "the program's red icon in the title bar")


if __name__ == "__main__":
    unittest.main()
