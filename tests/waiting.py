"""Waiting for conditions with a deadline, for the tests of both harnesses:
a test never sleeps a fixed time and hopes."""

import time


def wait_until(condition, timeout, what, interval=0.01):
    """Polls condition() until it returns something true, and returns that;
    fails the test at the deadline."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def wait_steady(count, quiet, timeout, what, interval=0.02):
    """Waits until count() has not changed for `quiet` seconds, and returns
    it; fails the test if it is still changing at the deadline."""
    last, since = count(), time.monotonic()
    deadline = since + timeout
    while True:
        time.sleep(interval)
        now, value = time.monotonic(), count()
        if value != last:
            last, since = value, now
        elif now - since >= quiet:
            return value
        if now > deadline:
            raise AssertionError(f"{what} still changing after {timeout} s")
