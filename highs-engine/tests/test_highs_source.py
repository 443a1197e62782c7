"""scripts/build-highs.sh as a package build runs it (`--into DIR`): the HiGHS source
comes from the repository, checked before it is unpacked; the developer's cache is
read when it holds a build and never written. Nothing here compiles HiGHS."""

from __future__ import annotations

import hashlib
import shutil
import subprocess
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
SCRIPT = ROOT / "scripts" / "build-highs.sh"
SOURCE = ROOT / "highs-engine" / "source" / "highspy-1.16.1.tar.gz"
# The release the engine is built on: the SHA-256 of PyPI's highspy 1.16.1 sdist.
RELEASE_SHA256 = "09d0f85d61ca8b1caa0b7bcaa02e75a51d11aaa5ff789b9d19637a99db6c56d4"


def test_the_kept_source_is_the_highspy_release() -> None:
    assert hashlib.sha256(SOURCE.read_bytes()).hexdigest() == RELEASE_SHA256
    assert f"sdist_sha256={RELEASE_SHA256}" in SCRIPT.read_text()


@pytest.fixture
def tree(tmp_path: Path) -> Path:
    """A copy of the script and the source beside it, as in a checkout or an unpacked sdist."""
    (tmp_path / "tree" / "scripts").mkdir(parents=True)
    (tmp_path / "tree" / "highs-engine" / "source").mkdir(parents=True)
    shutil.copy(SCRIPT, tmp_path / "tree" / "scripts")
    shutil.copy(SOURCE, tmp_path / "tree" / "highs-engine" / "source")
    return tmp_path / "tree"


def run(tree: Path, home: Path, *args: str) -> subprocess.CompletedProcess[str]:
    env = {"PATH": "/usr/bin:/bin", "HOME": str(home), "XDG_CACHE_HOME": str(home / ".cache")}
    return subprocess.run(["bash", str(tree / "scripts" / "build-highs.sh"), *args], env=env,
                          capture_output=True, text=True, timeout=120)


def files_under(folder: Path) -> list[str]:
    return sorted(str(path.relative_to(folder)) for path in folder.rglob("*"))


def test_a_changed_source_is_refused_before_anything_of_it_runs(tree: Path, tmp_path: Path) -> None:
    source = tree / "highs-engine" / "source" / SOURCE.name
    source.write_bytes(source.read_bytes() + b"\0")
    home, into = tmp_path / "home", tmp_path / "build"
    home.mkdir()
    result = run(tree, home, "--into", str(into))
    assert result.returncode == 1
    assert "refused" in result.stderr and RELEASE_SHA256 in result.stderr, result.stderr
    # Nothing was unpacked or left behind, and the home was not touched.
    assert files_under(into) == ["highs-1.16.1.lock"]
    assert files_under(home) == []


def test_a_package_build_reads_a_finished_cache_and_writes_none(tree: Path, tmp_path: Path) -> None:
    home, into = tmp_path / "home", tmp_path / "build"
    cached = home / ".cache" / "velarix-gurobi" / "highs-1.16.1"
    for name in ("lib/libhighs.so", "include/highs/interfaces/highs_c_api.h"):
        (cached / name).parent.mkdir(parents=True, exist_ok=True)
        (cached / name).touch()
    before = files_under(home)
    result = run(tree, home, "--into", str(into))
    assert (result.returncode, result.stdout.splitlines()[-1]) == (0, str(cached)), result.stderr
    assert files_under(home) == before and not into.exists()


def test_a_package_build_with_an_empty_cache_builds_inside_its_own_folder(tree: Path, tmp_path: Path) -> None:
    # A finished build already in the folder (the second configure of the same build) is taken as it is.
    home, into = tmp_path / "home", tmp_path / "build"
    home.mkdir()
    for name in ("lib/libhighs.so", "include/highs/interfaces/highs_c_api.h"):
        (into / "highs-1.16.1" / name).parent.mkdir(parents=True, exist_ok=True)
        (into / "highs-1.16.1" / name).touch()
    result = run(tree, home, "--into", str(into))
    assert (result.returncode, result.stdout.splitlines()[-1]) == (0, str(into / "highs-1.16.1")), result.stderr
    assert files_under(home) == []


def test_patches_name_the_build_and_one_that_does_not_apply_stops_it(tree: Path, tmp_path: Path) -> None:
    # The digest of the patches, concatenated in sorted order, names the cache folder: a finished
    # build there is taken, and the unpatched highs-1.16.1 beside it never is.
    patches = tree / "highs-engine" / "patches"
    patches.mkdir()
    for patch in sorted((ROOT / "highs-engine" / "patches").glob("*.patch")):
        shutil.copy(patch, patches)
    digest = hashlib.sha256(b"".join(p.read_bytes() for p in sorted(patches.glob("*.patch")))).hexdigest()[:12]
    home = tmp_path / "home"
    for name in (f"highs-1.16.1-{digest}", "highs-1.16.1"):
        for file in ("lib/libhighs.so", "include/highs/interfaces/highs_c_api.h"):
            (home / ".cache" / "velarix-gurobi" / name / file).parent.mkdir(parents=True, exist_ok=True)
            (home / ".cache" / "velarix-gurobi" / name / file).touch()
    result = run(tree, home)
    assert result.stdout.splitlines()[-1] == str(home / ".cache" / "velarix-gurobi" / f"highs-1.16.1-{digest}")
    # A patch that does not apply stops the build before anything is compiled.
    (patches / "9999-broken.patch").write_text("--- a/highs/Highs.h\n+++ b/highs/Highs.h\n@@ -1,1 +1,1 @@\n-no such line\n"
                                               "+another\n")
    into = tmp_path / "build"
    result = run(tree, home, "--into", str(into))
    assert result.returncode == 1
    assert "9999-broken.patch does not apply" in result.stderr, result.stderr
