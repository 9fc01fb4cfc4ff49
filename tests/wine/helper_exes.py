"""What the helper programs of tests/wine/helpers report, for the Wine tests
that share them."""

import winetest


def resources(session, path):
    """An exe's resources as the system reads them (resource_info): name ->
    list of values, bytes. Fails when the helper reports an error."""
    exe = session.helper("resource_info")
    session.wine([exe, path, "C:\\tools\\resources.txt"])
    lines = session.read_file("C:\\tools\\resources.txt").split(b"\n")
    found = {}
    for line in lines:
        name, _, value = line.partition(b"=")
        found.setdefault(name, []).append(value)
    if b"error" in found:
        raise winetest.WineError("resource_info could not read %s: %r" % (path, lines))
    return found


def run_level(session, path):
    """The requestedExecutionLevel the system reads in an exe's manifest, as
    resource_info prints it ("1 ui_access=0" for asInvoker), whatever else
    of its resources is missing (an installer has no version resource)."""
    session.wine([session.helper("resource_info"), path, "C:\\tools\\resources.txt"],
                 check=False)
    for line in session.read_file("C:\\tools\\resources.txt").split(b"\n"):
        if line.startswith(b"run_level="):
            return line[len(b"run_level="):]
    raise winetest.WineError("resource_info read no manifest in %s" % path)


def deny_key(session, root, path):
    """Takes write access to a registry key (32-bit view; root "HKLM" or
    "HKCU", path below it) away from everyone with deny_key, so that an open
    with KEY_ALL_ACCESS is refused; fails when it is not."""
    done = session.wine([session.helper("deny_key"), root, path], check=False)
    if done.returncode != 0:
        raise winetest.WineError("deny_key %s\\%s failed: %r" % (
            root, path, done.stdout + done.stderr))
