// A model: the columns and rows as Gurobi reports them, the changes that wait
// for the next update, the HiGHS instance they go to, and the last result.
#ifndef VELARIX_HIGHS_ENGINE_MODEL_H
#define VELARIX_HIGHS_ENGINE_MODEL_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "attribute_table.h"
#include "environment.h"
#include "highs_library.h"
#include "names.h"
#include "staged.h"

namespace velarix::highs {

// Owns one HiGHS instance.
class HighsInstance {
public:
    explicit HighsInstance(const HighsApi& api) : api_(&api), highs_(api.Highs_create()) {}
    ~HighsInstance() {
        if (highs_ != nullptr) api_->Highs_destroy(highs_);
    }
    HighsInstance(const HighsInstance&) = delete;
    HighsInstance& operator=(const HighsInstance&) = delete;
    void* get() const { return highs_; }

private:
    const HighsApi* api_;
    void* highs_;
};

// The outcome of the last optimisation, cleared by any flushed change.
struct Result {
    int status = 1;  // loaded
    int sol_count = 0;
    bool x_available = false;
    bool was_mip = false;
    double obj_val = 0.0;
    double obj_bound = 0.0;
    bool obj_bound_available = false;
    double mip_gap = 0.0;
    double iter_count = 0.0;
    double node_count = 0.0;
    int bar_iter_count = 0;
    std::vector<double> x;
    std::vector<double> rc, pi;  // an LP's duals, at its optimum
    std::vector<double> slack;   // wherever x is
    // Set by GRBcomputeIIS: 1 for the rows and bounds in the subsystem.
    std::vector<int> iis_constr, iis_lb, iis_ub;
};

// The elements one attribute request names: a range, or a list when `ind` is set.
struct Elements {
    int first;
    int len;
    const int* ind;
    bool list;
    std::size_t at(int k) const { return static_cast<std::size_t>(ind != nullptr ? ind[k] : first + k); }
};

class Model {
public:
    Model(const HighsApi& api, const Parameters& params, std::string name);

    bool valid() const { return highs_.get() != nullptr; }

    int add_vars(int numvars, int numnz, const int* vbeg, const int* vind, const double* vval, const double* obj,
                 const double* lb, const double* ub, const char* vtype, char** names);
    int add_constr(int numnz, const int* cind, const double* cval, char sense, double rhs, const char* name);
    int add_constrs(int numconstrs, int numnz, const int* cbeg, const int* cind, const double* cval,
                    const char* sense, const double* rhs, char** names);
    int update();
    int optimize();
    // Async-signal-safe: one lock-free store.
    void terminate() { terminate_.store(true, std::memory_order_relaxed); }

    // Model attributes (attributes.cpp). Each returns 0 or a Gurobi error code.
    int get_int(const char* name, int* value) const;
    int set_int(const char* name, int value);
    int get_dbl(const char* name, double* value) const;
    int set_dbl(const char* name, double value);
    int get_str(const char* name, char** value) const;
    int set_str(const char* name, const char* value);

    // Variable and constraint attributes, by range, list or element
    // (attribute_arrays.cpp). A refused request changes nothing. Strings read
    // stay valid until the next call on the model.
    int get_values(const char* name, Elements e, double* values) const;
    int get_values(const char* name, Elements e, int* values) const;
    int get_values(const char* name, Elements e, char* values) const;
    int get_values(const char* name, Elements e, char** values) const;
    int set_values(const char* name, Elements e, const double* values);
    int set_values(const char* name, Elements e, const int* values);
    int set_values(const char* name, Elements e, const char* values);
    int set_values(const char* name, Elements e, const char* const* values);

    // Coefficients and deletions (coefficients.cpp): checked at once, applied
    // at the next update, indices as they are before it.
    int change_coefficients(int count, const int* rows, const int* cols, const double* values);
    int get_coefficient(int row, int col, double* value) const;
    int delete_vars(int count, const int* ind);
    int delete_constrs(int count, const int* ind);

    // Files (files.cpp) and the irreducible infeasible subsystem (iis.cpp).
    int write(const char* filename);
    int read(const char* filename);
    int compute_iis();

    std::size_t num_vars() const { return flushed_cols_; }
    std::size_t num_constrs() const { return flushed_rows_; }

private:
    friend class Solve;
    friend class ModelWriter;
    friend class ModelReader;

    bool is_mip() const;
    void discard_result();
    bool repeats_a_column(int numnz, const int* cind);
    void append_merged(int numnz, const int* cind, const double* cval);
    // The attribute of this name when it is of this type and not a model attribute.
    int element_attribute(const char* name, AttrType type, const AttrDef** found) const;
    int check_elements(Elements e, std::size_t count, const void* values) const;
    std::size_t element_count(const AttrDef& a) const;
    template <class T, class Check, class Store>
    int set_each(const char* name, AttrType type, Elements e, const T* values, Check check, Store store);
    void apply_deletions();
    void apply_coefficients();
    void push_row_bounds();
    std::size_t count_impossible_rows() const;

    const HighsApi& api_;
    HighsInstance highs_;
    const Parameters& params_;
    std::string name_;

    // Every column, including those not yet flushed; bounds as Gurobi stores them.
    Staged<double> obj_, lb_, ub_;
    Staged<char> vtype_;
    Names col_names_{'C'};
    // MIP start values, empty while none was ever set; changes wait for the update.
    std::vector<double> start_;
    std::vector<std::pair<std::size_t, double>> pending_starts_;
    std::size_t flushed_cols_ = 0;

    // Every row's sense and right-hand side; rows not yet flushed in CSR form.
    Staged<char> sense_;
    Staged<double> rhs_;
    Names row_names_{'R'};
    std::vector<HighsInt> pending_start_, pending_index_;
    std::vector<double> pending_value_, pending_lower_, pending_upper_;
    std::size_t flushed_rows_ = 0;
    std::size_t impossible_rows_ = 0;  // rows that no point satisfies (x >= inf)
    bool row_bounds_changed_ = false;  // a sense or right-hand side was set

    struct ColumnEntry {
        std::size_t row, col;
        double value;
    };
    std::vector<ColumnEntry> pending_column_entries_;  // from GRBaddvars' column form
    std::vector<ColumnEntry> pending_coefficients_;    // from GRBchgcoeffs, in call order
    // Marks of the columns and rows that the next update deletes; empty while none is.
    std::vector<char> doomed_cols_, doomed_rows_;

    // Per column: 1 + position in the row being merged, or 0. Grown only when a
    // row repeats a column or carries a zero, or is too long to check pairwise.
    std::vector<std::size_t> marks_;

    int model_sense_ = 1;
    double obj_con_ = 0.0;
    bool changed_ = false;

    Result result_;
    double runtime_ = 0.0;
    // Strings handed out by the last read (default names).
    mutable std::deque<std::string> scratch_;
    std::atomic<bool> terminate_{false};
    static_assert(std::atomic<bool>::is_always_lock_free, "GRBterminate must stay async-signal-safe");
};

}  // namespace velarix::highs

struct _GRBmodel {
    _GRBmodel(const _GRBenv& from, const velarix::highs::HighsApi& api, std::string name)
        : env(from), model(api, env.params, std::move(name)) {}
    ~_GRBmodel() { tag.store(0, std::memory_order_relaxed); }
    _GRBmodel(const _GRBmodel&) = delete;
    _GRBmodel& operator=(const _GRBmodel&) = delete;

    // Lets GRBterminate, which may not take the registry's lock, pass over a
    // model freed moments ago instead of writing into it.
    static constexpr std::uint32_t kLive = 0x6d6f646cu;
    std::atomic<std::uint32_t> tag{kLive};
    _GRBenv env;  // the model's own copy of its environment's parameters
    velarix::highs::Model model;
};

#endif
