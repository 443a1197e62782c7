"""The CPython versions on this machine, for the tests that run code under each."""

from __future__ import annotations

import glob
import os
import re
import shutil
import subprocess


def interpreter(minor: int) -> str | None:
    """A CPython 3.<minor> on this machine: on PATH, or among pyenv's versions."""
    name = f"python3.{minor}"
    candidates = [shutil.which(name)]
    pyenv = shutil.which("pyenv")
    if pyenv is not None:
        root = subprocess.run([pyenv, "root"], capture_output=True, text=True, timeout=60).stdout.strip()
        if root:
            found = glob.glob(os.path.join(root, "versions", f"3.{minor}.*", "bin", name))
            candidates += sorted(found, key=lambda path: [int(part) if part.isdigit() else 0
                                                          for part in re.split(r"[./]", path)], reverse=True)
    for candidate in candidates:
        if candidate is None:
            continue
        # A pyenv shim for a version that is not selected exits with an error.
        probe = subprocess.run([candidate, "-c", "import sys, venv; print(sys.version_info[:2])"],
                               capture_output=True, text=True, timeout=60)
        if probe.returncode == 0 and probe.stdout.strip() == f"(3, {minor})":
            return candidate
    return None
