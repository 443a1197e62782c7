// Solver settings, applied to the model's own environment.
#include <charconv>
#include <limits>

#include "overloaded.h"
#include "gurobi_model.h"

namespace orbel::gurobi {
namespace {

bool fits_int(std::int64_t n) {
    return n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max();
}

// One parameter call on one environment; every result code is examined.
class ParameterSetter {
public:
    ParameterSetter(const GurobiApi& api, GRBenv* env, const std::string& name) : api_(api), env_(env), name_(name) {}

    Outcome<Done, OperationError> integer(int value) const {
        return checked(api_.GRBsetintparam(env_, name_.c_str(), value), std::to_string(value));
    }
    Outcome<Done, OperationError> real(double value) const {
        char shown[32];
        const auto end = std::to_chars(shown, shown + sizeof shown, value).ptr;
        return checked(api_.GRBsetdblparam(env_, name_.c_str(), value), std::string(shown, end));
    }
    Outcome<Done, OperationError> text(const std::string& value) const {
        if (auto nul = refuse_interior_nul(value)) return refuse(Input::ParameterValue, std::move(*nul));
        return checked(api_.GRBsetstrparam(env_, name_.c_str(), value.c_str()), "'" + value + "'");
    }

    // A whole number goes to an integer parameter, or to a real-valued one as a double.
    Outcome<Done, OperationError> whole(std::int64_t value) const {
        if (type() == ParameterType::Double) return real(static_cast<double>(value));
        if (!fits_int(value)) return refuse(Input::ParameterValue, OutsideInt{value, name_});
        return integer(static_cast<int>(value));
    }

private:
    // `shown`: the value as the message quotes it.
    Outcome<Done, OperationError> checked(int code, const std::string& shown) const {
        if (code == 0) return Done{};
        // The solver's answer to an unknown name, and to a value of another type.
        if (code == solver_contract::kUnknownParameter) {
            if (const auto held = type()) return refuse(Input::ParameterValue, WrongParameterType{name_, *held});
            return refuse(Input::ParameterName, UnknownParameter{name_});
        }
        return fail(OperationError(SolverRefusal::whole("the value " + shown + " for parameter '" + name_ + "'", code)));
    }

    // The parameter's type, as the solver tells by answering a read; none for an unknown name.
    std::optional<ParameterType> type() const {
        int int_probe = 0;
        double real_probe = 0.0;
        char text_probe[solver_contract::kMaxStringLength];  // the longest string parameter, with its terminator
        if (api_.GRBgetintparam(env_, name_.c_str(), &int_probe) == 0) return ParameterType::Int;
        if (api_.GRBgetdblparam(env_, name_.c_str(), &real_probe) == 0) return ParameterType::Double;
        if (api_.GRBgetstrparam(env_, name_.c_str(), text_probe) == 0) return ParameterType::Text;
        return std::nullopt;
    }

    const GurobiApi& api_;
    GRBenv* env_;
    const std::string& name_;
};

Failure<OperationError> unsupported_value() { return refuse(Input::ParameterValue, UnsupportedValue{}); }

}  // namespace

Outcome<Done, OperationError> GurobiModel::set_optimizer_attribute(const OptimizerAttribute& key,
                                                                   const AttributeValue& value) {
    static const std::string output_flag = "OutputFlag";
    static const std::string time_limit = "TimeLimit";
    const std::string* name = &output_flag;
    if (std::holds_alternative<TimeLimit>(key)) name = &time_limit;
    if (auto* raw = std::get_if<RawParameter>(&key)) {
        if (auto nul = refuse_interior_nul(raw->name)) return refuse(Input::ParameterName, std::move(*nul));
        name = &raw->name;
    }
    // Parameters live on the model's own copy of the environment, not on the
    // one that created it.
    GRBenv* env = api_->GRBgetenv(model_);
    if (env == nullptr) return fail(OperationError(SolverRefusal::whole("the model's environment: GRBgetenv returned none", 0)));
    const ParameterSetter set(*api_, env, *name);

    return std::visit(
        Overloaded{
            [&](const Silent&) -> Outcome<Done, OperationError> {
                // Silent means output off: OutputFlag is its negation.
                return std::visit(Overloaded{
                                      [&](bool b) { return set.integer(b ? 0 : 1); },
                                      [&](std::int64_t n) { return set.integer(n != 0 ? 0 : 1); },
                                      [&](double x) { return set.integer(x != 0.0 ? 0 : 1); },
                                      [&](const Text&) -> Outcome<Done, OperationError> { return unsupported_value(); },
                                  },
                                  value);
            },
            [&](const TimeLimit&) -> Outcome<Done, OperationError> {
                if (auto* x = std::get_if<double>(&value)) return set.real(*x);
                if (auto* n = std::get_if<std::int64_t>(&value)) return set.real(static_cast<double>(*n));
                return unsupported_value();
            },
            [&](const RawParameter&) -> Outcome<Done, OperationError> {
                return std::visit(Overloaded{
                                      [&](bool b) { return set.integer(b ? 1 : 0); },
                                      [&](std::int64_t n) { return set.whole(n); },
                                      [&](double x) { return set.real(x); },
                                      [&](const Text& t) { return set.text(t.value); },
                                  },
                                  value);
            },
        },
        key);
}

}  // namespace orbel::gurobi
