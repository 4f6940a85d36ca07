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
