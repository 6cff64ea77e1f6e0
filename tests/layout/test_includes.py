"""The tree keeps its include rules (includes.py), and the check finds an
include planted across each seam."""

import pathlib
import shutil
import tempfile
import unittest

import includes

ROOT = pathlib.Path(__file__).resolve().parents[2]

# (file, header it must not include): one case for each seam.
PLANTED = [
    ("app/handlers.cpp", "platform/x11/timers.h"),
    ("app/click_tick.cpp", "platform/runtime/runtime_state.h"),
    ("input/click_injector.cpp", "platform/linux_input/input_services.h"),
    ("platform/runtime/runtime.cpp", "platform/x11/application.h"),
    ("platform/common/window_procs.cpp", "platform/win32/win32.h"),
    ("platform/x11/timers.cpp", "platform/linux_input/providers.h"),
    ("platform/x11/startup.cpp", "platform/linux_input/x11/pointer_connection.h"),
    ("platform/x11/windows.cpp", "platform/win32/win32.h"),
    ("platform/linux_input/x11/xtest_clicks.cpp", "platform/x11/x11_connection.h"),
    ("platform/linux_input/kde/fake_input_clicks.cpp", "platform/linux_input/wlroots/sway_config.h"),
    ("platform/linux_input/input_services.cpp", "platform/linux_input/portal/portal_requests.h"),
    ("platform/linux_input/session_bus.cpp", "platform/x11/text.h"),
    ("platform/win32/messages.cpp", "platform/x11/timers.h"),
    ("platform/fake/fake.cpp", "platform/linux_input/input_services.h"),
]


class IncludeRulesTest(unittest.TestCase):
    def test_tree_keeps_the_rules(self):
        self.assertEqual(includes.violations(ROOT), [])

    def test_planted_includes_are_found(self):
        with tempfile.TemporaryDirectory() as scratch:
            copy = pathlib.Path(scratch)
            for top in ("app", "input", "platform"):
                shutil.copytree(ROOT / top, copy / top)
            self.assertEqual(includes.violations(copy), [])
            for relative, header in PLANTED:
                with self.subTest(file=relative, header=header):
                    path = copy / relative
                    original = path.read_text(encoding="utf-8")
                    path.write_text(original + f'#include "{header}"\n', encoding="utf-8")
                    try:
                        self.assertEqual(includes.violations(copy), [(relative, header)])
                    finally:
                        path.write_text(original, encoding="utf-8")


if __name__ == "__main__":
    unittest.main()
