"""Throwaway X servers for the tests and benchmarks.

Each server takes the first free display number from FIRST_DISPLAY on. The
Xwayland of a compositor (sway's, KWin's) looks for a free one among :0 to :32
only, so servers of ours there, from tests running side by side, would leave a
Wayland session of another test without Xwayland.
"""
import os
import subprocess

FIRST_DISPLAY = 100
ATTEMPTS = 200


def start_xvfb(arguments, stderr=subprocess.DEVNULL, **popen_arguments):
    """Starts Xvfb with the arguments; returns the process and its display (":N")."""
    for number in range(FIRST_DISPLAY, FIRST_DISPLAY + ATTEMPTS):
        read_end, write_end = os.pipe()
        # With a display number, -displayfd only reports it once the server listens.
        server = subprocess.Popen(["Xvfb", f":{number}", "-displayfd", str(write_end)] + arguments,
                                  pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=stderr,
                                  **popen_arguments)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            told = pipe.readline().strip()
        if told:
            return server, ":" + told
        server.wait()  # that display is taken: try the next
    raise RuntimeError(f"Xvfb found no free display from :{FIRST_DISPLAY} on")
