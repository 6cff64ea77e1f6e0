"""The include rules between the layers of the tree.

Each source file belongs to a room; a room names the project headers its files
may include. An include of a project header outside that list crosses a seam
the wrong way:

- app/ and input/ reach the platform only through platform/platform.h;
- the form runtime (platform/runtime, platform/common) knows no window system;
- each window system (platform/x11, platform/win32, platform/fake) includes
  its own headers, and the Linux one, of the input providers, only their entry
  point platform/linux_input/input_services.h;
- the input providers (platform/linux_input) include no window-system header;
  the pieces they share include no family's header, and a family
  (x11/, wlroots/, kde/, portal/) none of another family's.

Run as a program, it prints every crossing and exits 1 if there is one."""

import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCES = (".cpp", ".h", ".c")
FAMILIES = ("x11", "wlroots", "kde", "portal")

PLATFORM = "platform/platform.h"
COMMON = "platform/common/"


def room_of(path):
    """The room of a file of the tree (a path relative to its root), or None
    for files that no rule covers (tests, tools, benchmarks)."""
    parts = path.split("/")
    if parts[0] in ("app", "input"):
        return parts[0]
    if parts[0] != "platform" or len(parts) < 3:
        return None
    if parts[1] in ("runtime", "common", "x11", "win32", "fake"):
        return parts[1]
    if parts[1] == "linux_input":
        if len(parts) > 3 and parts[2] in FAMILIES:
            return "linux_input/" + parts[2]
        return "linux_input"
    return None


def allowed(room, header):
    """Whether a file of `room` may include the project header `header`."""
    if not header.startswith(("app/", "input/", "platform/", "packaging/")):
        return True  # generated headers, found through the build's own folders
    if room in ("app", "input"):
        return header == PLATFORM or header.startswith(("app/", "input/"))
    if room in ("runtime", "common"):
        return header == PLATFORM or header.startswith(("platform/runtime/", COMMON))
    if room == "x11":
        return (header in (PLATFORM, "platform/linux_input/input_services.h")
                or header.startswith((COMMON, "platform/x11/")))
    if room == "win32":
        return (header == PLATFORM or header.startswith((COMMON, "platform/win32/"))
                or header == "packaging/resource_ids.h")
    if room == "fake":
        return header == PLATFORM or header.startswith((COMMON, "platform/fake/"))
    if room.startswith("linux_input"):
        if header == PLATFORM:
            return True
        if not header.startswith("platform/linux_input/"):
            return False
        rest = header[len("platform/linux_input/"):].split("/")
        if len(rest) == 1:
            return True  # the entry point and the shared pieces
        return room == "linux_input/" + rest[0]
    return True


def violations(root):
    """Every (file, header) of the tree at `root` that crosses a seam."""
    root = pathlib.Path(root)
    found = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in SOURCES or "build" in path.relative_to(root).parts[:1]:
            continue
        relative = path.relative_to(root).as_posix()
        room = room_of(relative)
        if room is None:
            continue
        for header in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            if not allowed(room, header):
                found.append((relative, header))
    return found


def main(argv):
    root = argv[1] if len(argv) > 1 else pathlib.Path(__file__).resolve().parents[2]
    found = violations(root)
    for relative, header in found:
        print(f"{relative}: includes {header}, across a seam")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
