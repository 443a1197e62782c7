// A linear function from a method's `vars`, `coeffs` and `constant`
// arguments, shared by the constraint and the objective methods.
#pragma once

#include <vector>

#include "binding/arguments.h"
#include "binding/convert.h"
#include "messages.h"
#include "model_types.h"

namespace velarix {

// `vars`, `coeffs` and `constant` (the first three parameters) of one
// function, paired term by term.
template <std::size_t N>
bool convert_function(const Arguments<N>& a, orbel::gurobi::AffineFunction& out) {
    std::vector<orbel::gurobi::VarId> ids;
    std::vector<double> values;
    const Converter vars = a.converter(0), coeffs = a.converter(1);
    if (!vars.id_list(a[0], ids) || !coeffs.real_list(a[1], values) || !a.converter(2).f64(a[2], out.constant))
        return false;
    if (!same_length(coeffs.argument(), values.size(), vars.argument(), ids.size())) return false;
    out.terms.reserve(ids.size());
    for (std::size_t k = 0; k < ids.size(); ++k) out.terms.push_back({ids[k], values[k]});
    return true;
}

}  // namespace velarix
