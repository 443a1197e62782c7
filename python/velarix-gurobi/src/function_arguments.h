// A linear function from a method's `vars`, `coeffs` and `constant`
// arguments, shared by the constraint and the objective methods.
#pragma once

#include <vector>

#include "binding/arguments.h"
#include "binding/convert.h"
#include "messages.h"
#include "model_types.h"

namespace velarix {

// `vars`, `coeffs` and `constant` of one function, paired term by term.
template <const auto& declaration>
bool convert_function(const Arguments<declaration>& a, orbel::gurobi::AffineFunction& out) {
    std::vector<orbel::gurobi::VarId> ids;
    std::vector<double> values;
    const Converter vars = a.converter("vars"), coeffs = a.converter("coeffs");
    if (!vars.id_list(a["vars"], ids) || !coeffs.real_list(a["coeffs"], values) || !a.converter("constant").f64(a["constant"], out.constant))
        return false;
    if (!same_length(coeffs.argument(), values.size(), vars.argument(), ids.size())) return false;
    out.terms.reserve(ids.size());
    for (std::size_t k = 0; k < ids.size(); ++k) out.terms.push_back({ids[k], values[k]});
    return true;
}

}  // namespace velarix
