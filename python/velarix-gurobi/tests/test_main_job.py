"""The main job's choice of engine: Gurobi when it starts, the HiGHS engine otherwise, a failure with neither."""

from __future__ import annotations

import os
import subprocess
import sys
from pathlib import Path

import pytest

from test_examples import environment_starts

MAIN_JOB = Path(__file__).resolve().parents[3] / "scripts" / "main_job.py"
OPTIMUM = "optimum: 420.0000"
ENGINE_LINE = "engine: HiGHS (velarix_gurobi_highs)"


def run_main_job(tmp_path: Path, **variables: str) -> subprocess.CompletedProcess[str]:
    env = {k: v for k, v in os.environ.items() if k not in ("GUROBI_HOME", "VELARIX_GUROBI_LIBRARY")}
    env.update(variables)
    return subprocess.run([sys.executable, str(MAIN_JOB)], cwd=tmp_path, env=env, capture_output=True, text=True,
                          timeout=300)


def test_main_job_solves_on_gurobi_if_it_starts_else_on_the_engine(real_path: str, engine_path: str,
                                                                   tmp_path: Path) -> None:
    result = run_main_job(tmp_path)
    assert result.returncode == 0, result.stdout + result.stderr
    lines = result.stdout.splitlines()
    engines = [line for line in lines if line.startswith("engine: ")]
    if environment_starts(real_path):
        assert engines[0].startswith("engine: Gurobi "), lines
    else:
        assert lines[0].startswith("main-job: no Gurobi environment starts here: "), lines
        assert "error code 10009" in lines[0]
        assert engines == [ENGINE_LINE]
    assert OPTIMUM in lines


@pytest.mark.parametrize("setting", ["no library found", "variable names the engine"])
def test_main_job_names_the_engine_it_used(setting: str, engine_path: str, tmp_path: Path) -> None:
    if setting == "no library found":
        (tmp_path / "lib").mkdir()
        result = run_main_job(tmp_path, GUROBI_HOME=str(tmp_path))
        assert result.stdout.startswith("main-job: no Gurobi environment starts here: ")
        assert "Gurobi library not found at expected path" in result.stdout.splitlines()[0]
    else:
        result = run_main_job(tmp_path, VELARIX_GUROBI_LIBRARY=engine_path)
        assert result.stdout.startswith(ENGINE_LINE)
    assert result.returncode == 0, result.stdout + result.stderr
    assert ENGINE_LINE in result.stdout.splitlines() and OPTIMUM in result.stdout.splitlines()


def test_main_job_fails_when_no_engine_can_solve(tmp_path: Path) -> None:
    # No Gurobi library, and an engine package that cannot be imported.
    (tmp_path / "lib").mkdir()
    shadow = tmp_path / "shadow" / "velarix_gurobi_highs"
    shadow.mkdir(parents=True)
    (shadow / "__init__.py").write_text("raise ImportError('engine withheld by the test')\n")
    result = run_main_job(tmp_path, GUROBI_HOME=str(tmp_path), PYTHONPATH=str(shadow.parent))
    assert result.returncode == 1, result.stdout + result.stderr
    assert "main-job: no engine can solve: the HiGHS engine is not installed: engine withheld by the test" \
        in result.stderr
    assert "optimum" not in result.stdout
