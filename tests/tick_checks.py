"""Judging a timer from the times of its ticks, for the tests of both
harnesses (X11 and the Wayland desktops in tests/e2e, Windows under Wine in
tests/wine). Times are in ms, on one clock.

Each check returns None when the ticks are right, or what is wrong with them,
for the test to fail with. They judge which rate and which phase, not how
exact: bench/ measures that. The timers keep their phase from the first
start, so a tick that a busy machine makes late by L lengthens the gap before
it by L and shortens the one after it by as much, and ticks held back past
the next one's time come as one."""


def steady_period(times, nominal):
    """Returns the mean period of the ticks at `times` of a timer of the
    `nominal` period, and how many gaps between them were left out.

    The mean is taken over the gaps between half and one and a half periods
    long; a gap out of that range is left out with the one after it, which the
    phase's return has shortened."""
    gaps = [later - earlier for earlier, later in zip(times, times[1:])]
    kept, skip = [], False
    for gap in gaps:
        steady = nominal / 2 < gap < nominal * 3 / 2
        if steady and not skip:
            kept.append(gap)
        skip = not steady
    return sum(kept) / len(kept) if kept else float("nan"), len(gaps) - len(kept)


def rate_problem(times, rate):
    """Whether ticks at `times` are those of a timer of `rate` ms: the mean gap
    is about one period; or ticks merged after a stall, and then there are no
    more ticks than periods (with room for a late first tick and time stamps
    that a busy server bunched) and a gap of about one period among them."""
    if len(times) < 2:
        return f"{len(times)} ticks"
    gaps = [b - a for a, b in zip(times, times[1:])]
    spacing = (times[-1] - times[0]) / len(gaps)
    # About one period: at 1 ms a compositor that stamps the clicks as it
    # reads them bunches them into runs of 0 ms with a long gap before each,
    # so a gap of a period counts here even right after an odd one.
    merged = (len(gaps) <= 1.5 * (times[-1] - times[0]) / rate + 2 and
              any(rate / 2 < gap < rate * 3 / 2 for gap in gaps))
    if 0.6 * rate <= spacing <= 1.6 * rate or merged:
        return None
    return f"ticks {spacing:.1f} ms apart on average, not {rate}: {gaps}"


def steady_problem(times, nominal, tolerance=0.5):
    """Whether a run of ticks that nothing held back keeps `nominal`: the mean
    over the steady gaps within `tolerance` ms, at most a quarter of the gaps
    left out, and no three ticks within one period (a burst of catch-up
    ticks; late ticks merge instead)."""
    mean, left_out = steady_period(times, nominal)
    gaps = [b - a for a, b in zip(times, times[1:])]
    if not abs(mean - nominal) <= tolerance:
        return f"mean period {mean:.2f} ms, not {nominal}: {gaps}"
    if left_out > len(gaps) // 4:
        return f"irregular ticks, {left_out} of {len(gaps)} gaps left out: {gaps}"
    if any(a + b < nominal * 0.8 for a, b in zip(gaps, gaps[1:])):
        return f"a burst of ticks: {gaps}"
    return None


def after_stop_problem(times, stopped):
    """At most the one tick already under way comes after the stop."""
    late = [t for t in times if t > stopped]
    return f"ticks after the stop at {stopped}: {late}" if len(late) > 1 else None


def phase_shift(last, after, period):
    """How far the ticks `after` a press came behind the phase of `last`, the
    tick before the press: about 0 when the phase was kept, the press's offset
    into the period when the timer restarted at the press."""
    return min(t - last - period * (k + 1) for k, t in enumerate(after))


def telling_offset(offset, period):
    """Whether a press `offset` ms after a tick is far enough inside the period
    to tell a kept phase from a restart."""
    return 10 <= offset <= period - 10


def restart_problem(pressed, after, period, early=2, late=100):
    """Whether the ticks `after` a start at `pressed` are a timer started
    there at `period`: the first one period later (`early` for clocks that
    differ by a little, `late` for a busy machine), the next one period after
    it."""
    if len(after) < 2:
        return f"{len(after)} ticks after the start"
    first, second = after[:2]
    if not period - early <= first - pressed < period + late:
        return f"first tick {first - pressed} ms after the start, not {period}"
    if abs(second - first - period) >= period / 10:
        return f"second tick {second - first} ms after the first, not {period}"
    return None
