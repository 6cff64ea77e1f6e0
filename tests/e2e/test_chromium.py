"""Clicks into a real Chromium page, which counts its mouse events: every
kind comes as the clicks it makes, and a double-click kind as a double click
(Chromium takes a press with the same time stamp as the click before it for
that click once more, not for a second click)."""

import os
import unittest

from harness import (KIND_BUTTONS, LEFT_DOUBLE, LEFT_SINGLE, RIGHT_DOUBLE, RIGHT_SINGLE,
                     RATES_MS, ClickerTestCase, ticks, wait_quiet, wait_until)
from browser import Chromium
from wayland import UID, SwaySession, _own

# Chromium's page, clear of the clicker that openbox places on the right.
PAGE_GEOMETRY = (40, 60, 400, 300)
# On sway: over the tiled Chromium, clear of the floating clicker that sway
# centres on the output.
SWAY_POINTER = (100, 200)
# DOM buttons of the X buttons the kinds click.
DOM_BUTTON = {1: "0", 3: "2"}


class BrowserClicks:
    """What the page counted between two readings of its counters."""

    def __init__(self, before, after):
        self.presses = after["down"] - before["down"]
        self.releases = after["up"] - before["up"]
        self.counts = {k: after[k] - before[k] for k in ("click", "dbl", "menu", "aux")}
        new = max(0, self.presses)
        # The page keeps the last few hundred presses only.
        self.buttons = after["buttons"][max(0, len(after["buttons"]) - new):]
        self.details = [int(d) for d in after["details"][max(0, len(after["details"]) - new):]]


class ChromiumCases:
    """Cases and checks shared by the X11 and the sway test; `page` is the
    Chromium, `choose` picks a kind and a rate, `click_page` clicks a number
    of ticks into the page and returns a BrowserClicks."""

    def test_each_kind_at_500_and_1000_ms(self):
        for rate_ms, tick_count in ((500, 4), (1000, 3)):
            for kind in (LEFT_SINGLE, LEFT_DOUBLE, RIGHT_SINGLE, RIGHT_DOUBLE):
                with self.subTest(kind=kind, rate=rate_ms):
                    self.choose(kind, rate_ms)
                    seen = self.click_page(kind, rate_ms, tick_count)
                    self.assert_page_saw(seen, kind, rate_ms, self.ticks_sent)

    def test_one_millisecond_every_press_and_release(self):
        self.choose(LEFT_DOUBLE, 1)
        seen = self.click_page(LEFT_DOUBLE, 1, 300)
        self.assertGreaterEqual(self.ticks_sent, 300)
        self.assertEqual((seen.presses, seen.releases), (2 * self.ticks_sent,) * 2,
                         "every press and release")
        self.assertEqual(seen.counts["click"], seen.presses)
        print(f"1 ms: {self.ticks_sent} double clicks, {seen.counts}")

    def assert_page_saw(self, seen, kind, rate_ms, tick_count):
        """The page got whole ticks of the kind's clicks, and its click
        counts are those of the kind at the rate."""
        button, per_tick = KIND_BUTTONS[kind]
        case = f"kind {kind} at {rate_ms} ms: details {seen.details}, counts {seen.counts}"
        self.assertEqual((seen.presses, seen.releases), (tick_count * per_tick,) * 2, case)
        self.assertEqual(set(seen.buttons), {DOM_BUTTON[button]}, case)
        if button == 1:
            self.assertEqual(seen.counts["click"], seen.presses, case)
            # Chromium fires dblclick for each press it counts as a second click.
            self.assertEqual(seen.counts["dbl"], seen.details.count(2), case)
        else:
            self.assertEqual((seen.counts["menu"], seen.counts["aux"]), (seen.presses,) * 2, case)
        pairs = [seen.details[i:i + per_tick] for i in range(0, len(seen.details), per_tick)]
        if per_tick == 2:
            # The second press always repeats the first: its click count is
            # the next (Chromium counts to three, then starts again). At
            # 1000 ms the ticks stand apart: a double click each.
            self.assertEqual([p for p in pairs if p[1] != p[0] % 3 + 1], [], case)
            if rate_ms >= 1000:
                self.assertEqual(pairs, [[1, 2]] * tick_count, case)
        elif rate_ms >= 1000:
            self.assertEqual(seen.details, [1] * tick_count, "single clicks stay single: " + case)
        print(f"kind {kind} at {rate_ms} ms: click counts {seen.details}, {seen.counts}")


class ChromiumClicksTest(ChromiumCases, ClickerTestCase):
    """Chromium on the test's X server, under openbox: XTest's clicks."""

    def setUp(self):
        super().setUp()
        self.clicker = self.session.start_clicker()
        self.page = Chromium(self.session.spawn, self.session.workdir, os.getuid() == 0,
                             geometry=PAGE_GEOMETRY)
        self.recorder = self.session.start_recorder()
        self.kind, self.rate_index = LEFT_SINGLE, 0

    def point_at_page(self):
        """The pointer over the page, once the page has seen it come."""
        x, y, width, height = PAGE_GEOMETRY
        moves = self.page.counters()["moves"]
        self.session.move_pointer(x + width // 2, y + height // 2)
        wait_until(lambda: self.page.counters()["moves"] > moves, 10,
                   "the page to see the pointer")

    def choose(self, kind, rate_ms):
        """Kind and rate with the mouse wheel over the clicker's boxes."""
        index = RATES_MS.index(rate_ms)
        for box, steps in (("组合框1", kind - self.kind), ("组合框2", index - self.rate_index)):
            if steps:
                self.session.wheel(*self.session.unit_point(self.clicker.window, box), steps)
        self.kind, self.rate_index = kind, index
        self.point_at_page()

    def click_page(self, kind, rate_ms, tick_count):
        """F7, `tick_count` ticks at the page, F8; returns what the page saw
        once it has had every button event the server had. The server's
        events must be whole ticks, and a double click's second press
        stamped later than the first: that is what tells Chromium."""
        per_tick = KIND_BUTTONS[kind][1]
        before = self.page.counters()
        started = self.stamp(self.recorder, "F7")
        wait_until(lambda: self.page.counters()["down"] - before["down"] >= tick_count * per_tick,
                   tick_count * rate_ms / 1000 + 10, f"{tick_count} ticks at the page")
        self.stamp(self.recorder, "F8")
        # A tick under way at F8 still comes; then nothing.
        wait_quiet(self.recorder.log, 1.5 * rate_ms / 1000 + 0.3)
        sent = [(w[0].split("-")[1], int(w[1]), int(w[2]), int(w[3]), int(w[4]))
                for w in self.recorder.log.lines()
                if w[0] in ("button-press", "button-release") and int(w[4]) >= started]
        presses = sum(1 for e in sent if e[0] == "press")
        after = wait_until(lambda: (lambda c: c if c["down"] - before["down"] >= presses and
                                    c["up"] - before["up"] >= presses else None)(
                                        self.page.counters()),
                           30, f"the page to count the server's {presses} presses")
        grouped = ticks(sent, kind)
        # At 1 ms a tick's two clicks may run together with the next tick's,
        # and every click is a repeat of the one before anyway.
        if KIND_BUTTONS[kind][1] == 2 and rate_ms > 1:
            self.assertEqual([t for t in grouped if t[1][3] <= t[0][3]], [],
                             "double clicks whose presses share a server time")
        self.ticks_sent = len(grouped)
        return BrowserClicks(before, after)


class SwayChromiumTest(ChromiumCases, ClickerTestCase):
    """Chromium as a native Wayland client of sway: the virtual pointer's
    clicks. Only the page counts them (no X server sees them)."""

    def setUp(self):
        super().setUp()
        # Keys typed into the clicker must not follow the pointer to the page
        # when the pointer goes back there.
        self._session = SwaySession(self._name(), "focus_follows_mouse no")
        self.addCleanup(self._session.close)
        self.clicker = self.session.start_clicker()
        folder = os.path.join(self.session.workdir, "browser")
        os.makedirs(folder)
        _own(folder)
        self.page = Chromium(self.session.spawn, folder, as_root=False, owner=UID,
                             extra=["--ozone-platform=wayland"],
                             net_namespace=self.session.net_namespace)
        self.kind, self.rate_index = LEFT_SINGLE, 0

    def point_at_page(self):
        # sway tells a surface of the pointer only when the pointer moves.
        moves = self.page.counters()["moves"]

        def seen():
            self.session.move_pointer(SWAY_POINTER[0] + 1, SWAY_POINTER[1])
            self.session.move_pointer(*SWAY_POINTER)
            return self.page.counters()["moves"] > moves

        wait_until(seen, 20, "the page to see the pointer", interval=0.2)

    def choose(self, kind, rate_ms):
        """Kind and rate with keys typed into the clicker."""
        index = RATES_MS.index(rate_ms)
        keys = ["Up" if kind < self.kind else "Down"] * abs(kind - self.kind)
        if index != self.rate_index:
            keys += ["Tab", *["Up" if index < self.rate_index else "Down"] *
                     abs(index - self.rate_index), "shift+Tab"]
        if keys:
            self.session.focus(pid=self.clicker.pid)
            self.session.key(*keys)
        self.kind, self.rate_index = kind, index
        self.point_at_page()

    def click_page(self, kind, rate_ms, tick_count):
        """F7, `tick_count` ticks at the page, F8; what the page saw once it
        has counted nothing new for longer than a period."""
        per_tick = KIND_BUTTONS[kind][1]
        before = self.page.counters()
        self.session.key("F7")
        wait_until(lambda: self.page.counters()["down"] - before["down"] >= tick_count * per_tick,
                   tick_count * rate_ms / 1000 + 10, f"{tick_count} ticks at the page")
        self.session.key("F8")
        # A tick under way at F8 still comes. The page's counters show in its
        # title, written on a 20 ms timer, which a loaded machine can hold up
        # for some hundred milliseconds: a second with nothing new.
        seen = BrowserClicks(before, self.page.settled(quiet=1.5 * rate_ms / 1000 + 1))
        self.assertEqual(seen.presses % per_tick, 0,
                         f"whole ticks: {seen.presses} presses, {seen.releases} releases, "
                         f"click counts {seen.details}")
        self.ticks_sent = seen.presses // per_tick
        return seen


if __name__ == "__main__":
    unittest.main()
