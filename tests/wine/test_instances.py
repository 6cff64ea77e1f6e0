"""Two instances under Wine: the second one's hotkey registrations are
refused, F7 and F8 go on controlling the first, and the keys are free again
once the program that holds them has ended."""
import unittest

from wine_session import (KIND_COMBO, TITLE, Program, SessionTestCase, parse_fields, selector,
                          wait_quiet, wait_until)

RIGHT = {"WM_RBUTTONDOWN", "WM_RBUTTONUP", "WM_RBUTTONDBLCLK"}


class InstancesTest(SessionTestCase):
    def hotkey_free(self):
        lines, code = self.session.helper("hotkey")
        if code == 0:
            return True
        self.assertEqual(lines, ["refused 1409"], "refused as already registered")
        return False

    def test_second_instance_leaves_f7_and_f8_with_the_first(self):
        self.assertTrue(self.hotkey_free(), "F7 is free before the program runs")
        first = self.run_program()
        wait_until(lambda: first.focus() == KIND_COMBO, 10, "the first instance ready")
        # The first instance clicks the right button, a second one would click the left.
        self.session.keys("Down", "Down")
        wait_until(lambda: first.children()[KIND_COMBO]["selected"] == 2, 10, "right click")
        self.assertFalse(self.hotkey_free(), "the first instance holds F7")

        second = Program(self.session)
        self.addCleanup(second.stop)
        def windows():
            return parse_fields(self.session.helper("window", selector(TITLE))[0])["all"].split()

        handles = wait_until(lambda: [h for h in windows() if h != first.handle], 30,
                             "the second window")
        second.handle = handles[0]
        wait_until(lambda: second.window()["foreground"] == "1", 10, "the second one active")

        target = self.click_target()
        self.session.move_cursor(*target.centre)
        self.session.keys("F7")
        wait_until(lambda: target.count() >= 20, 10, "clicks after F7")
        self.session.keys("F8")
        messages = wait_quiet(target.messages, 0.5, 10, "the clicks after F8")
        self.assertEqual({m[0] for m in messages} - RIGHT, set(),
                         "only the first instance's right clicks")

        self.session.command("close", first.handle)
        first.wait_gone()
        self.assertEqual(first.exit_code(), 0)
        self.assertTrue(second.window()["visible"] == "1", "the second instance runs on")
        self.assertTrue(self.hotkey_free(), "F7 is free once the first instance ended")
        count = target.count()
        self.session.keys("F7")
        self.assertEqual(wait_quiet(target.count, 0.7, 10, "the target"), count,
                         "F7 does nothing to the second instance")
        self.session.command("close", second.handle)
        second.wait_gone()
        self.assertEqual(second.exit_code(), 0)


if __name__ == "__main__":
    unittest.main()
