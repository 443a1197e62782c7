// Builds one visitor for std::visit out of several lambdas.
#pragma once

namespace orbel::gurobi {

template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace orbel::gurobi
