"""The mean period of a timer from the times of its ticks, for the tests of
both harnesses."""


def steady_period(times, nominal):
    """Returns the mean period of the ticks at `times` (in ms) of a timer of
    the `nominal` period, and how many gaps between them were left out.

    The timer keeps its phase: a tick that a busy machine makes late by L
    lengthens the gap before it by L and shortens the one after it by as
    much, and ticks that fell due together come as one. So the mean is taken
    over the gaps between half and one and a half periods long; a gap out of
    that range is left out with the one after it, which the phase's return
    has shortened."""
    gaps = [later - earlier for earlier, later in zip(times, times[1:])]
    kept, skip = [], False
    for gap in gaps:
        steady = nominal / 2 < gap < nominal * 3 / 2
        if steady and not skip:
            kept.append(gap)
        skip = not steady
    return sum(kept) / len(kept) if kept else float("nan"), len(gaps) - len(kept)
