"""What the benches say about the build they measure."""
import os


def build_type(build):
    """The CMAKE_BUILD_TYPE of the build folder, "unknown" when it has none."""
    try:
        with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
            for line in cache:
                if line.startswith("CMAKE_BUILD_TYPE:"):
                    return line.split("=", 1)[1].strip()
    except OSError:
        pass
    return "unknown"


def load_average():
    """The system's load averages over 1, 5 and 15 minutes, as printed
    beside every ratio: a figure taken on a busy machine says so."""
    try:
        one, five, fifteen = os.getloadavg()
    except OSError:
        return "load n/a"
    return f"load {one:.2f} {five:.2f} {fifteen:.2f}"


def spread(values):
    """The range of the runs, "min-max", for a figure given as a median."""
    values = [v for v in values if v == v]
    if not values:
        return "-"
    return f"{min(values):.0f}-{max(values):.0f}"


def ratio_spread(values, references):
    """The range of the ratios of runs taken in the same rounds (pairs run
    one after the other), "min-max"."""
    ratios = [v / r for v, r in zip(values, references) if r and v == v and r == r]
    if not ratios:
        return "-"
    return f"{min(ratios):.2f}-{max(ratios):.2f}"
