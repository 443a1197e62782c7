// A model: the columns and rows as Gurobi reports them, the changes that wait
// for the next update, the HiGHS instance they go to, and the last result.
#ifndef VELARIX_HIGHS_ENGINE_MODEL_H
#define VELARIX_HIGHS_ENGINE_MODEL_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "callbacks/callbacks.h"
#include "error_codes.h"
#include "highs/highs_library.h"
#include "model/attributes.h"
#include "model/environment.h"
#include "model/growable_array.h"
#include "model/names.h"
#include "model/stored_values.h"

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

// Sets up a new HiGHS instance as the engine runs every one: quiet, and every
// finite bound, cost and coefficient taken as given. 0 or Gurobi's code.
int prepare_instance(const HighsApi& api, void* highs);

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
    // An LP's basis at its optimum, in Gurobi's codes (VBasis, CBasis).
    std::vector<int> vbasis, cbasis;
    // Set by GRBcomputeIIS: 1 for the rows and bounds in the subsystem.
    std::vector<int> iis_constr, iis_lb, iis_ub;
    // 0 when TimeLimit or GRBterminate stopped GRBcomputeIIS before its subsystem was minimal.
    int iis_minimal = 1;
};

// A logged change to one element of a field: the new value; while an update
// runs, the one it replaced.
template <class T>
struct Change {
    std::size_t index;
    T value;
};

class Model {
public:
    Model(const HighsApi& api, const Parameters& params, std::string name);

    // 0, or Gurobi's code for why HiGHS could not make or set up its instance.
    int setup_code() const { return setup_code_; }

    // Each returns 0 or a Gurobi error code; a call that fails changes nothing.
    int add_vars(int numvars, int numnz, const int* vbeg, const int* vind, const double* vval, const double* obj,
                 const double* lb, const double* ub, const char* vtype, char** names);
    int add_constr(int numnz, const int* cind, const double* cval, char sense, double rhs, const char* name);
    int add_constrs(int numconstrs, int numnz, const int* cbeg, const int* cind, const double* cval,
                    const char* sense, const double* rhs, char** names);
    int update();
    int optimize();
    // Async-signal-safe: one lock-free store.
    void terminate() { terminate_.store(true, std::memory_order_relaxed); }

    // Attributes (attributes.cpp). Each returns 0 or a Gurobi error code.
    int get_int(const char* name, int* value) const;
    int set_int(const char* name, int value);
    int get_dbl(const char* name, double* value) const;
    int set_dbl(const char* name, double value);
    int get_str(const char* name, char** value) const;
    int set_str(const char* name, const char* value);
    // Variable and constraint attributes by range, list or element. Strings read
    // stay valid until the next call on the model.
    template <class T>
    int get_values(const char* name, const Selection& which, T* values) const;
    template <class T>
    int set_values(const char* name, const Selection& which, const T* values);

    // Coefficients and deletions (coefficients.cpp): checked at once, applied
    // at the next update, indices as they are before it.
    int change_coefficients(int count, const int* rows, const int* cols, const double* values);
    int get_coefficient(int row, int col, double* value) const;
    int delete_vars(int count, const int* ind);
    int delete_constrs(int count, const int* ind);

    // Files (files/write_model.cpp, files/read_model.cpp) and the irreducible
    // infeasible subsystem (solve/iis.cpp).
    int write(const char* filename);
    int read(const char* filename);
    int compute_iis();

    // Lookups and reading back (lookup.cpp): an index by name (-1 for none),
    // and the coefficients of flushed columns or rows in compressed form.
    int find_var(const char* name, int* index) const;
    int find_constr(const char* name, int* index) const;
    int get_columns(int* numnz, int* beg, int* ind, double* val, int start, int len) const;
    int get_rows(int* numnz, int* beg, int* ind, double* val, int start, int len) const;

    // Starting over (reset.cpp): the result dropped (and with clearall the MIP
    // start), or every discrete column fixed at its value in the solution.
    int reset(int clearall);
    int convert_to_fixed();

    // A quadratic objective (quadratic.cpp): terms q x_i x_j, summed where they
    // repeat, taken at the next update; GRBdelq drops them all at it.
    int add_qp_terms(int count, const int* rows, const int* cols, const double* values);
    int delete_q();

    // A basis file (basis.cpp): read into the starting basis of the next LP
    // solve, as Gurobi's VBasis and CBasis; 10012 for a name the model lacks.
    int read_basis(const char* filename);

    // SOS constraints (sos.cpp), taken and deleted at the next update.
    int add_sos(int numsos, int nummembers, const int* types, const int* beg, const int* ind, const double* weight);
    int delete_sos(int len, const int* ind);

    // Where the texts of refused calls go (GRBgeterrormsg's environment).
    void report_errors_to(std::string& message) { error_message_ = &message; }
    // Gurobi's 10024, with what is missing for GRBgeterrormsg.
    int not_supported(const char* what) const {
        if (error_message_ != nullptr) *error_message_ = what;
        return kNotSupported;
    }
    // 10003 for a value beyond the range the engine solves (value_range.h),
    // with what it is and the limit for GRBgeterrormsg.
    int out_of_range(const std::string& what, double value, double limit);
    // 0 for a value that is infinite or within limit; else out_of_range, the
    // value named as `what` of the `element` numbered `index` ("Lower bound",
    // "variable", 3).
    int check_range(const char* what, const char* element, std::size_t index, double value, double limit);
    // The cost and bounds of column `col` as they would be stored (store_bounds).
    int check_column_values(std::size_t col, char vtype, double obj, double lb, double ub);

    // Callbacks (callbacks/callbacks.cpp): 10017 while the model solves.
    int set_callback(GRBmodel* handle, UserCallback callback, void* usrdata);
    int set_log_callback(LogCallback callback, void* logdata);
    // True from the start of a solve to its end, when its callbacks may run.
    bool optimizing() const { return session_.load(std::memory_order_acquire) != nullptr; }

private:
    friend class Solve;
    friend class SolutionCheck;
    friend class SosRows;
    friend class HessianForSolve;
    friend struct AttributeTable;
    friend class ModelWriter;
    friend class ModelReader;
    friend class CallbackSession;

    bool is_mip() const;
    void discard_result();
    bool repeats_a_column(int numnz, const int* cind);
    void append_merged(int numnz, const int* cind, const double* cval);
    // 0, or 10003 when a coefficient of row `row` (entries from `start` of the
    // pending buffers, merged) is beyond the engine's range.
    int check_merged_row(std::size_t row, std::size_t start, bool merged);
    // The parts of GRBaddvars (model.cpp): every column checked, then stored.
    struct NewColumns;
    int check_new_columns(const NewColumns& c, std::size_t& name_bytes);
    // 0, or 10003 when a column of GRBaddvars' column form names a row twice
    // and the coefficients given for it sum beyond the engine's range.
    int check_column_sums(const NewColumns& c);
    void store_new_columns(const NewColumns& c, std::size_t name_bytes);
    // The parts of GRBaddconstr and GRBaddconstrs: a row's entries checked,
    // then appended to the pending rows (merged where a column repeats or a
    // value is 0); room for a batch, and the batch taken back after a refusal.
    int check_row_entries(std::size_t row, int numnz, const int* cind, const double* cval, bool& has_zero);
    int append_row_entries(std::size_t row, int numnz, const int* cind, const double* cval, bool has_zero);
    void reserve_rows(int numconstrs, int numnz, char** names);
    struct RowsMark {
        std::size_t rows, entries, impossible_rows;
        bool changed;
    };
    RowsMark mark_rows() const;
    void drop_rows_after(const RowsMark& mark);


    // The parts of an update (model.cpp). Each returns 0 or a Gurobi error code;
    // restore_flushed takes HiGHS back to the model reads see.
    // The new columns' coefficients (GRBaddvars' column form) as HiGHS takes
    // them: those in flushed rows column by column, for the new columns; those
    // in pending rows merged into a copy of the pending rows.
    struct NewCoefficients {
        std::vector<HighsInt> col_start, col_index;
        std::vector<double> col_value;
        bool merged = false;
        std::vector<HighsInt> row_start, row_index;
        std::vector<double> row_value;
    };
    struct Rows {
        HighsInt nonzeros;
        const HighsInt *start, *index;
        const double* value;
    };
    NewCoefficients gather_column_entries();
    Rows pending_rows(const NewCoefficients& c) const;  // the pending rows, merged where they need to be

    int flush();
    int load_whole_model(const NewCoefficients& c);
    int add_new_columns(const NewCoefficients& c);
    int change_flushed_columns();
    int retype_columns();
    int add_new_rows(const NewCoefficients& c);
    int change_objective_sense_and_offset(int sense, double constant);
    void apply_column_changes();
    void undo_column_changes();
    int change_flushed_rows();
    int push_row_bounds(std::size_t rows);
    int apply_coefficients();
    int undo_coefficients();
    double coefficient(std::size_t row, std::size_t col) const;
    int apply_deletions();
    void erase_deleted();
    std::size_t count_impossible_rows() const;
    int restore_flushed();
    // Deletes from HiGHS any rows and columns beyond the flushed ones.
    int drop_unflushed();
    void finish_update();
    // HiGHS's form of the bounds of columns [from, to): the stored bounds where
    // it is the same, else a copy made in lower and upper.
    std::pair<const double*, const double*> highs_bounds(std::size_t from, std::size_t to, std::vector<double>& lower,
                                                         std::vector<double>& upper) const;
    std::vector<HighsInt> highs_integrality(std::size_t from, std::size_t to) const;
    bool any_type(std::size_t from, bool (*pred)(char)) const;

    const HighsApi& api_;
    HighsInstance highs_;
    const Parameters& params_;
    int setup_code_ = kOutOfMemory;

    // Every column, including those not yet flushed. Flushed columns hold the
    // values reads see; changes to them wait in column_changes_ for the update.
    GrowableArray<double> obj_, lb_, ub_;
    GrowableArray<char> vtype_;
    std::size_t flushed_cols_ = 0;

    enum class ColumnField : unsigned char { Obj, Lb, Ub };
    struct ColumnChange {
        std::size_t col;
        ColumnField field;
        double value;  // the new value; while an update runs, the one it replaced
    };
    std::vector<ColumnChange> column_changes_;
    double& column_value(const ColumnChange& c);
    std::vector<Change<char>> type_changes_;
    Names col_names_{'C'};
    // MIP start values, empty while none was ever set; changes wait for the update.
    std::vector<double> start_;
    std::vector<Change<double>> start_changes_;
    // BranchPriority: stored and read back; HiGHS has no branching priorities.
    StoredValues<int> priority_{0};

    // Every row's sense and right-hand side; rows not yet flushed in CSR form.
    GrowableArray<char> sense_;
    GrowableArray<double> rhs_;
    GrowableArray<HighsInt> pending_start_, pending_index_;
    GrowableArray<double> pending_value_, pending_lower_, pending_upper_;
    std::size_t flushed_rows_ = 0;
    std::size_t impossible_rows_ = 0;  // rows that no point satisfies (x >= inf)
    HighsInt flushed_nonzeros_ = 0;
    // Changes to flushed rows, waiting for the update as column changes do.
    std::vector<Change<char>> sense_changes_;
    std::vector<Change<double>> rhs_changes_;
    Names row_names_{'R'};
    // Lazy: stored and read back; every row is enforced as an ordinary row.
    StoredValues<int> lazy_{0};

    // The starting basis that VBasis and CBasis set (basis.cpp), used by the
    // next LP solve once every element has one; kNoBasis marks one unset.
    static constexpr int kNoBasis = 1;
    StoredValues<int> vbasis_start_{kNoBasis}, cbasis_start_{kNoBasis};
    bool has_start_basis() const;
    // The basis reads see: the last solve's, else a complete starting one; empty when none.
    bool basis(std::vector<int>& vbasis, std::vector<int>& cbasis) const;

    struct ColumnEntry {
        std::size_t row, col;
        double value;
    };
    std::vector<ColumnEntry> pending_column_entries_;  // from GRBaddvars' column form
    // From GRBchgcoeffs, in call order; while an update runs, the values replaced.
    std::vector<ColumnEntry> coefficient_changes_;
    // While an update runs: how many of them HiGHS took, and the values they replaced.
    std::size_t coefficients_applied_ = 0;
    std::vector<double> replaced_coefficients_;
    // Marks of the columns and rows the next update deletes; empty while none is.
    std::vector<char> doomed_cols_, doomed_rows_;

    // Per column: 1 + position in the row being merged, or 0. Grown only when a
    // row repeats a column or carries a zero, or is too long to check pairwise.
    std::vector<std::size_t> marks_;

    // Model attributes: the values reads see, and those the next update sets.
    int model_sense_ = 1, pending_model_sense_ = 1;
    double obj_con_ = 0.0, pending_obj_con_ = 0.0;
    std::string name_, pending_name_;
    bool name_pending_ = false;
    bool changed_ = false;
    bool highs_out_of_step_ = false;  // a failed update could not be taken back yet

    // The quadratic objective: merged terms with row <= col, sorted, as the last
    // update left them; the terms added since, and whether GRBdelq came first.
    struct QuadraticTerm {
        std::size_t row, col;
        double value;
    };
    std::vector<QuadraticTerm> q_, q_pending_;
    bool q_dropped_ = false;
    // At least the magnitude of any term the next update's merge can make: the
    // sum of the magnitudes of the terms it merges. While it stays within the
    // engine's range, new terms need no exact check of their sums.
    double q_magnitude_ = 0.0;
    // 0, or 10003 when the terms a call adds would merge, with those before
    // them, into a value beyond the engine's range.
    int check_quadratic_sums(int count, const int* rows, const int* cols, const double* values);
    void commit_quadratic();
    double quadratic_value(const std::vector<double>& x) const;

    struct SosMember {
        std::size_t col;
        double weight;
    };
    struct SosSet {
        int type;
        std::vector<SosMember> members;  // in the order of their weights
    };
    std::vector<SosSet> sos_, sos_pending_;
    std::vector<char> doomed_sos_;
    void commit_sos();

    Result result_;
    double runtime_ = 0.0;
    std::string* error_message_ = nullptr;
    // Strings handed out by the last read of default names.
    mutable std::deque<std::string> scratch_;
    std::atomic<bool> terminate_{false};
    CallbackSettings callbacks_;
    std::atomic<CallbackSession*> session_{nullptr};  // the solve's, while one runs
    static_assert(std::atomic<bool>::is_always_lock_free, "GRBterminate must stay async-signal-safe");
};

}  // namespace velarix::highs

struct _GRBmodel {
    _GRBmodel(const _GRBenv& from, const velarix::highs::HighsApi& api, std::string name)
        : env(from), model(api, env.params, std::move(name)) {
        model.report_errors_to(env.error_message);
    }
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
