"""Which version of a desktop the tests run on, and the desktop versions whose
changes the input providers do not follow yet: a test class of such a
desktop skips there as a whole, with the version and the reason, so that
ctest reports it skipped (tests/e2e/CMakeLists.txt), while it still runs
on the versions it serves."""

import functools
import re
import shutil
import subprocess
import unittest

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


def not_served_from(compositor, first, reason):
    """Class decorator: from version FIRST of COMPOSITOR on, the class skips
    in setUpClass with REASON; before it, it runs as it is."""
    def decorate(cls):
        own = cls.__dict__.get("setUpClass")

        def set_up_class(klass):
            found = version(compositor)
            if found is not None and found >= first:
                raise unittest.SkipTest("%s %s: %s (not served yet)"
                                        % (compositor, ".".join(map(str, found)), reason))
            if own is not None:
                own.__func__(klass)
            else:
                super(cls, klass).setUpClass()

        cls.setUpClass = classmethod(set_up_class)
        return cls
    return decorate
