"""How the program ends under Wine: every way out gives exit code 0 once its
window is gone; a fatal runtime error shows its box and gives -1."""
import unittest

from wine_session import (BROKEN_PROGRAM, CHINESE, EXIT_BUTTON, KIND_COMBO, NON_CHINESE, TITLE,
                          Program, SessionTestCase, selector, wait_quiet, wait_until)

FATAL_TEXT = "运行时出错!\r\n\r\n错误信息：载入窗口模板数据段出错!\r\n"


class ExitTest(SessionTestCase):
    def ready(self):
        p = self.run_program()
        wait_until(lambda: p.focus() == KIND_COMBO, 10, "the program ready for keys")
        return p

    def test_each_way_out_ends_with_exit_code_0(self):
        ways = {
            "Esc": lambda p: self.session.keys("Esc"),
            "Enter right after start": lambda p: self.session.keys("Enter"),
            "Alt+F4": lambda p: self.session.keys("Alt+F4"),
            "close request": lambda p: self.session.helper("close", p.handle),
            "close box": lambda p: self.session.helper("closebox", p.handle),
            "Exit button clicked": lambda p: self.session.helper("click", *p.centre_of(EXIT_BUTTON)),
            "Exit button by Space": lambda p: self.session.keys("Shift+Tab", "Space"),
        }
        for way, act in ways.items():
            with self.subTest(way=way):
                p = self.ready()
                try:
                    answer = act(p)
                    if answer is not None:
                        self.assertEqual(answer[1], 0, answer)
                    p.wait_gone()
                    self.assertEqual(p.exit_code(), 0)
                finally:
                    p.stop()

    def test_esc_and_enter_with_a_list_open_go_to_the_list(self):
        # Esc closes the list, Enter takes the item under its cursor.
        for keys, selected in ((["Esc"], 0), (["Down", "Enter"], 1)):
            with self.subTest(keys=keys):
                p = self.ready()
                try:
                    self.session.keys("Alt+Down")
                    wait_until(lambda: p.children()[KIND_COMBO]["dropped"], 10, "the list open")
                    self.session.keys(*keys)
                    wait_until(lambda: not p.children()[KIND_COMBO]["dropped"], 10,
                               "the list closed")
                    self.assertEqual(p.children()[KIND_COMBO]["selected"], selected)
                    self.assertEqual(p.window()["visible"], "1", "the program goes on")
                    # With the list closed the key is the window's again.
                    self.session.keys(keys[-1])
                    p.wait_gone()
                    self.assertEqual(p.exit_code(), 0)
                finally:
                    p.stop()

    def test_shift_esc_leaves_the_window_open(self):
        p = self.ready()
        self.session.keys("Shift+Esc", "Tab")
        # The Tab behind it was handled, so the Shift+Esc before it was too.
        wait_until(lambda: p.focus() != KIND_COMBO, 10, "the Tab after Shift+Esc")
        self.assertEqual(p.window()["visible"], "1")

    def test_exit_while_clicking_stops_the_clicks_and_frees_the_keys(self):
        p = self.ready()
        target = self.click_target()
        self.session.move_cursor(*target.centre)
        self.session.keys("F7")
        wait_until(lambda: target.count() >= 10, 10, "clicks")
        self.session.keys("Esc")
        p.wait_gone()
        self.assertEqual(p.exit_code(), 0)
        count = wait_quiet(target.count, 0.5, 10, "the target")
        self.assertEqual(self.session.helper("hotkey")[0], ["registered"])
        self.assertEqual(wait_quiet(target.count, 0.3, 10, "the target"), count)


class FatalErrorTest(SessionTestCase):
    @unittest.skipUnless(BROKEN_PROGRAM, "no program with a broken definition")
    def test_broken_definition_shows_the_error_box_and_ends_with_minus_1(self):
        for lang in (CHINESE, NON_CHINESE):
            with self.subTest(lang=lang):
                p = Program(self.session, BROKEN_PROGRAM, lang=lang)
                self.addCleanup(p.stop)
                box = p.wait_window("错误")
                texts = [c["text"] for c in p.children().values() if c["class"] == "Static"]
                self.assertIn(FATAL_TEXT, texts)
                self.session.screenshot("fatal-error-" + lang.split(".")[0])
                lines, _ = self.session.helper("window", selector(TITLE))
                self.assertEqual(lines, ["none"], "no main window")
                self.session.helper("activate", box)
                self.session.keys("Enter")
                p.wait_gone()
                self.assertEqual(p.exit_code(), 255, "-1, as wine reports it")


if __name__ == "__main__":
    unittest.main()
