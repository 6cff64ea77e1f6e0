"""Load for the benchmarks' "loaded" scenarios: one spinning process per core
the benchmark may run on, for as long as a `with` block runs. Each loop ends
by itself after `limit` seconds, so that a benchmark killed on the way
leaves no core spinning."""
import os
import subprocess
import sys

CORES = len(os.sched_getaffinity(0))


class BusyLoops:
    def __init__(self, limit=900):
        self.limit = limit

    def __enter__(self):
        spin = ("import time\nend = time.monotonic() + %d\nwhile time.monotonic() < end: pass"
                % self.limit)
        self.loops = [subprocess.Popen([sys.executable, "-c", spin], stdin=subprocess.DEVNULL)
                      for _ in range(CORES)]
        return self

    def __exit__(self, *_):
        for loop in self.loops:
            loop.kill()
            loop.wait()
