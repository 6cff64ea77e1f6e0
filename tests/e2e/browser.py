"""A real browser as a click target: Debian's chromium on the test's display
(an X server, or a Wayland compositor with --ozone-platform=wayland), showing
a page that counts the mouse events it gets, read back through the browser's
DevTools port on 127.0.0.1.

The page writes its counters into its title, which DevTools lists over plain
HTTP (/json/list), so no DevTools socket client is needed.
"""

import html
import json
import os
import shutil
import subprocess
import sys
import time
import urllib.request

from harness import wait_until

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"

# Counts every press, release, click, dblclick, context menu and auxclick;
# `details` is the click count (event.detail) of the last presses, as digits,
# and `gaps` the time between the last presses' time stamps (ms, the
# platform's event times as the browser took them).
# The title is written on a timer, not on every event: at a thousand clicks a
# second a title per event would slow the page down.
PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>counting</title>
<style>html, body { margin: 0; width: 100%; height: 100%; background: #fff; }</style>
</head><body><script>
const seen = {moves: 0, down: 0, up: 0, click: 0, dbl: 0, menu: 0, aux: 0,
              buttons: "", details: "", gaps: []};
const keep = 400;
let lastPress = null;
function pressed(event) {
  seen.down++;
  if (lastPress !== null)
    seen.gaps = seen.gaps.concat([Math.round((event.timeStamp - lastPress) * 10) / 10]).slice(-64);
  lastPress = event.timeStamp;
  seen.buttons = (seen.buttons + event.button).slice(-keep);
  seen.details = (seen.details + Math.min(event.detail, 9)).slice(-keep);
}
addEventListener("mousemove", () => seen.moves++);
addEventListener("mousedown", pressed);
addEventListener("mouseup", () => seen.up++);
addEventListener("click", () => seen.click++);
addEventListener("dblclick", () => seen.dbl++);
addEventListener("auxclick", () => seen.aux++);
addEventListener("contextmenu", event => { seen.menu++; event.preventDefault(); });
let shown = "";
setInterval(() => {
  const now = JSON.stringify(seen);
  if (now !== shown) document.title = shown = now;
}, 20);
</script></body></html>
"""

# What keeps a throwaway browser from reaching out, updating itself or
# asking questions; the GPU is left out (no GPU on a headless display).
QUIET = ["--disable-gpu", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--disable-quic",
         "--no-default-browser-check", "--disable-features=Translate",
         "--password-store=basic", "--force-device-scale-factor=1"]


class Chromium:
    """One chromium with an empty profile showing the counting page.

    `spawn(args, name)` starts a process on the session (as whoever the
    session runs its programs as); `folder` is where the profile and the page
    go, readable by that user, and `owner` the uid the profile is made over
    to; `as_root` adds --no-sandbox, which chromium needs only when it runs
    as root."""

    def __init__(self, spawn, folder, as_root, extra=(), geometry=None, owner=None,
                 net_namespace=None):
        self.profile = os.path.join(folder, "chromium-profile")
        os.makedirs(self.profile, exist_ok=True)
        if owner is not None:
            os.chown(self.profile, owner, owner)
        page = os.path.join(folder, "counting-page.html")
        with open(page, "w", encoding="utf-8") as out:
            out.write(PAGE)
        args = [CHROMIUM, *QUIET, f"--user-data-dir={self.profile}",
                "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0"]
        if as_root:
            args.append("--no-sandbox")
        if geometry:
            x, y, width, height = geometry
            args += [f"--window-position={x},{y}", f"--window-size={width},{height}"]
        args += [*extra, f"--app=file://{page}"]
        # Where its DevTools port is: a session's own network namespace, or ours.
        self.net_namespace = net_namespace
        self.process = spawn(args, "chromium")
        self.port = wait_until(self._port, 60, "chromium to open its DevTools port")
        wait_until(self.counters, 60, "chromium to show the counting page")

    def _port(self):
        if not self.process.running():
            raise AssertionError(f"chromium ended with {self.process.popen.returncode}: "
                                 f"{self.process.stderr()[-2000:]}")
        try:
            with open(os.path.join(self.profile, "DevToolsActivePort")) as f:
                first = f.readline().strip()
        except FileNotFoundError:
            return None
        return int(first) if first.isdigit() else None

    def counters(self):
        """The page's counters as it last wrote them, or None before it has."""
        url = f"http://127.0.0.1:{self.port}/json/list"
        if self.net_namespace is None:
            with urllib.request.urlopen(url, timeout=10) as r:
                targets = json.load(r)
        else:
            fetch = "import sys, urllib.request; sys.stdout.write(urllib.request.urlopen(" \
                    "sys.argv[1], timeout=10).read().decode())"
            answer = subprocess.run(["nsenter", f"--net={self.net_namespace}", sys.executable,
                                     "-c", fetch, url], capture_output=True, text=True, timeout=20)
            if answer.returncode != 0:
                raise ConnectionError(answer.stderr.strip()[-500:])
            targets = json.loads(answer.stdout)
        for target in targets:
            if target.get("type") == "page" and target.get("title", "").startswith("{"):
                # DevTools lists the title HTML-escaped.
                return json.loads(html.unescape(target["title"]))
        return None

    def settled(self, quiet=0.5, timeout=20):
        """The counters once they have not changed for `quiet` seconds."""
        deadline = time.monotonic() + timeout
        last, since = self.counters(), time.monotonic()
        while time.monotonic() - since < quiet:
            if time.monotonic() > deadline:
                raise AssertionError(f"the page still counting after {timeout} s: {last}")
            time.sleep(0.05)
            now = self.counters()
            if now != last:
                last, since = now, time.monotonic()
        return last
