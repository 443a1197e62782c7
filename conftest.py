"""Plugins for every test folder: the run ends with its reliability figures and
then a line saying how many tests were skipped and why."""

pytest_plugins = ["reliability_figures", "skip_summary"]
