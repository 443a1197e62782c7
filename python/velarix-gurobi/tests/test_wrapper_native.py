"""Runs the wrapper's own C++ checks (renderings and the loader) against the fake solver."""

import subprocess
from pathlib import Path


def test_wrapper_native_checks(support_dir: Path, fake_dir: Path) -> None:
    binary = support_dir / "orbel-solver-gurobi" / "wrapper_tests"
    result = subprocess.run([str(binary), str(fake_dir)], capture_output=True, text=True)
    assert result.returncode == 0, result.stdout + result.stderr
    assert " 0 failed" in result.stdout
