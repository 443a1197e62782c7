// Checks a point against the model the user built, with Gurobi's tolerances,
// before the engine reports it: every bound (a semi column may also be 0),
// whole values for integer columns, every row by its sense and right-hand
// side, and the objective value. HiGHS calls a point optimal by its own
// scaled tolerances, and the solve's switches and SOS rows are HiGHS's, not
// the user's: a point HiGHS accepts can break the model.
#ifndef VELARIX_HIGHS_ENGINE_SOLVE_SOLUTION_CHECK_H
#define VELARIX_HIGHS_ENGINE_SOLVE_SOLUTION_CHECK_H

#include <vector>

#include "model/model.h"

namespace velarix::highs {

class SolutionCheck {
public:
    explicit SolutionCheck(const Model& m) : m_(m) {}

    // Whether x, reported with this objective value, fits the flushed model.
    // Returns 0 or a Gurobi error code.
    int check(const std::vector<double>& x, double objective, bool& fits) const;
    // The flushed model's columns read from HiGHS (empty while it has no
    // rows); 0 or a Gurobi error code.
    int read_columns(ColumnMatrix& columns) const;
    // Whether x fits the bounds, types and rows.
    bool point_fits(const std::vector<double>& x, const ColumnMatrix& columns) const;
    // x's objective value, with the largest term's magnitude when asked.
    double objective_of(const std::vector<double>& x, double* magnitude) const;
    // Gurobi's slack of every flushed row at x: its right-hand side less its activity.
    std::vector<double> slack_of(const std::vector<double>& x, const ColumnMatrix& columns) const;

private:
    // Calls visit(row, col, coefficient) for every entry of the columns in a flushed row.
    template <class Visit>
    void for_each_entry(const ColumnMatrix& columns, Visit visit) const;

    const Model& m_;
};

// The outcome of a solve whose answer breaks the model: numeric trouble (12), no solution.
Result numeric_trouble(bool was_mip);

}  // namespace velarix::highs

#endif
