"""Writes highs-engine/src/model/parameter_table.h: every parameter Gurobi knows, with
its type, range and default, as gurobipy's Model.getParamInfo reports them, and
whether Gurobi refuses a change to it once the environment has started.

Run it with gurobipy installed, after a Gurobi upgrade:
    python3 highs-engine/tools/generate_parameters.py
"""

from __future__ import annotations

import math
from pathlib import Path

import gurobipy as gp
from gurobipy import GRB

OUTPUT = Path(__file__).resolve().parents[1] / "src" / "model" / "parameter_table.h"
# Paths: a probe would create files.
NOT_PROBED = {"LogFile", "ResultFile", "SolFiles", "NodefileDir"}

HEADER = """\
// Every Gurobi parameter: name, type, range, default, and whether a change is
// refused once the environment has started. Generated from gurobipy by
// highs-engine/tools/generate_parameters.py: edit that script, not this file.
#ifndef VELARIX_HIGHS_ENGINE_PARAMETER_TABLE_H
#define VELARIX_HIGHS_ENGINE_PARAMETER_TABLE_H

#include <limits>

namespace velarix::highs {

enum class ParamType { Int, Dbl, Str };

struct ParamDef {
    const char* name;
    ParamType type;
    double min, max, default_number;
    const char* default_text;
    bool before_start;  // may change only before the environment starts
};

inline constexpr double kParamInf = std::numeric_limits<double>::infinity();

// Sorted by name without regard to case.
inline constexpr ParamDef kParamTable[] = {
"""

FOOTER = """\
};

}  // namespace velarix::highs

#endif
"""


def number(value: float) -> str:
    if math.isinf(value):
        return "kParamInf" if value > 0 else "-kParamInf"
    return repr(float(value))


def probe_value(info: tuple) -> object:
    """A value in range that differs from the default."""
    _, kind, _, low, high, default = info
    if kind is str:
        return "x"
    if kind is int:
        return low if low != default else high
    for candidate in (low, high, 1.0, 0.5):
        if math.isfinite(candidate) and candidate != default:
            return candidate
    raise AssertionError(info)


def refused_after_start(model: gp.Model, name: str, info: tuple) -> bool:
    if name in NOT_PROBED:
        return False
    try:
        model.setParam(name, probe_value(info))
        model.setParam(name, info[5])
    except gp.GurobiError as refused:
        return refused.errno == GRB.Error.INVALID_ARGUMENT
    return False


def main() -> None:
    with gp.Env(params={"OutputFlag": 0}) as env, gp.Model(env=env) as model:
        names = sorted((n for n in dir(GRB.Param) if not n.startswith("_")), key=str.lower)
        rows = []
        for name in names:
            info = model.getParamInfo(name)
            _, kind, _, low, high, default = info
            before_start = "true" if refused_after_start(model, name, info) else "false"
            if kind is str:
                fields = f'ParamType::Str, 0.0, 0.0, 0.0, "{default}"'
            else:
                type_name = "Int" if kind is int else "Dbl"
                fields = f'ParamType::{type_name}, {number(low)}, {number(high)}, {number(default)}, ""'
            rows.append(f'    {{"{name}", {fields}, {before_start}}},\n')
    OUTPUT.write_text(HEADER + "".join(rows) + FOOTER)
    print(f"{len(rows)} parameters written to {OUTPUT}")


if __name__ == "__main__":
    main()
