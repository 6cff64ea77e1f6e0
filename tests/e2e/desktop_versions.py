"""Which version of a desktop's compositor the tests run on, for the tests
whose expected behaviour changes with it."""

import functools
import re
import shutil
import subprocess

# The Debian package of each compositor, and its program.
COMPOSITORS = {
    "KWin": ("kwin-wayland", "kwin_wayland"),
    "mutter": ("mutter", "mutter"),
    "sway": ("sway", "sway"),
}


def _numbers(text):
    match = re.search(r"(\d+)\.(\d+)(?:\.(\d+))?", text or "")
    return tuple(int(n) for n in match.groups() if n is not None) if match else None


@functools.lru_cache(maxsize=None)
def version(compositor):
    """The installed version of a compositor as a tuple of numbers, e.g.
    (6, 3, 6), or None when it is not installed."""
    package, program = COMPOSITORS[compositor]
    try:
        done = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package],
                              capture_output=True, text=True, timeout=30)
        # Past the epoch: "4:6.3.6-1" is 6.3.6.
        found = _numbers(done.stdout.split(":", 1)[-1]) if done.returncode == 0 else None
    except FileNotFoundError:
        found = None
    if found is None and shutil.which(program):
        done = subprocess.run([program, "--version"], stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=30)
        found = _numbers(done.stdout + done.stderr)
    return found
