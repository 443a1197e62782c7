// The Model class as Python sees it: its constructor and its methods,
// each declared once here. Parsing, access, the text signatures and the
// docstrings are all derived from these declarations (model_type.cpp builds the
// class from them); the bodies live in the methods_*.cpp files.
#pragma once

#include "binding/arguments.h"
#include "binding/method_declaration.h"
#include "binding/python.h"
#include "gurobi_model.h"

namespace velarix {

// Kept on purpose, for callers who rely on it; none of it is an oversight:
// - A failed update or optimize reads `Msg("...")` (messages.cpp), the form
//   callers match on.
// - Every failed construction raises the fatal InternalFailure, a
//   BaseException, rather than an ordinary exception (model_construction.cpp).
// - Loading refuses a library that lacks any required entry point, even the
//   ones never called (solver_contract.h).
// - The search notice goes to file descriptor 1, not sys.stdout
//   (model_construction.cpp).
// - set_objective maximises for sense 1 only; 0, -1, 2 and every other value
//   minimise. That is not the solver's own convention (MINIMIZE = 1,
//   MAXIMIZE = -1); the wrapper translates (methods_objective.cpp).

inline constexpr char model_class_name[] = "Model";

// Access::None because no model exists yet; as in every declaration here, the count after the
// names is how many leading parameters are required, so Model() with none is valid.
// construct_model parses with this declaration, and without dll_path start_environment writes the
// notice to descriptor 1 and searches sys.path before starting the environment.
inline constexpr auto model_new_declaration = method(
    "__new__", {"name", "dll_path"}, 0, Access::None,
    "One solver model: variables, linear constraints and an objective.\n"
    "\n"
    "Construction loads the solver library, starts an environment and creates\n"
    "an empty model.\n"
    "\n"
    "name: the solver model's name (default \"model\").\n"
    "dll_path: the solver library's file. Without it the library is the file\n"
    "named by VELARIX_GUROBI_LIBRARY, else the first found in $GUROBI_HOME/lib,\n"
    "in two fixed install folders, or in a pip-installed gurobipy (which is\n"
    "never imported), else the HiGHS engine installed with this module; the\n"
    "engine also stands in for a Gurobi library that has no license for this\n"
    "program (VELARIX_GUROBI_NO_FALLBACK turns that off). Two notice lines on\n"
    "the process's standard output say that the search ran and which engine\n"
    "it chose, and why.\n"
    "\n"
    "Raises TypeError for arguments that are not text, and InternalFailure (a\n"
    "BaseException) when the library cannot be found or loaded, lacks an entry\n"
    "point, or refuses the environment or the model, or when name holds a NUL\n"
    "character; its message ends with what to do.\n"
    "\n"
    "optimize() returns 0 Other, 1 Optimal, 2 Infeasible, 3 Unbounded or\n"
    "4 Suboptimal.");

// All four parameters are optional. The body builds the returned id from variable_count before the
// solver call, so the first variable of an empty model is 0 and a memory failure comes before the
// variable exists.
inline constexpr auto add_variable_declaration = method(
    "add_variable", {"name", "vtype", "lb", "ub"}, 0, Access::Exclusive,
    "Add one variable and return its id (the model's variable count before the call).\n"
    "\n"
    "name: seen by the solver as \"<name>_<id>\" (default \"x<id>\").\n"
    "vtype: one character: \"C\" continuous (default), \"B\" binary, \"I\" integer,\n"
    "\"S\" semi-continuous, \"N\" semi-integer.\n"
    "lb, ub: the bounds (default 0 and +infinity).\n"
    "\n"
    "Raises TypeError for a wrong argument type, ValueError when vtype is not one\n"
    "of those characters, a bound is NaN or name holds a NUL character, and\n"
    "RuntimeError when the solver refuses the variable.");

// Only n is required. Lists longer than n are cut to n, while add_matrix_variables wants exactly
// n; for n above 2147483647 the body builds no id list and leaves the refusal to the model.
inline constexpr auto add_variables_declaration = method(
    "add_variables", {"n", "names", "vtypes", "lbs", "ubs"}, 1, Access::Exclusive,
    "Add n variables in one solver call and return their ids, consecutive from the next free id.\n"
    "\n"
    "n: how many (0 returns []).\n"
    "names, vtypes, lbs, ubs: lists of at least n entries each, of which the\n"
    "first n are used. Defaults: names \"x<id>\", type \"C\", bounds 0 and +infinity.\n"
    "\n"
    "Raises OverflowError for a negative n; ValueError when n exceeds 2147483647,\n"
    "a list is shorter than n, a type is not one of C, B, I, S, N, a bound is NaN\n"
    "or a name holds a NUL character; TypeError for a wrong argument or element type; RuntimeError when\n"
    "the solver refuses the variables (no ids are then used up).");

// Only name is optional. With vars [0], coeffs [2], constant 1, sense "<" and rhs 5 the solver
// receives 2 x0 <= 4.
inline constexpr auto add_constraint_declaration = method(
    "add_constraint", {"vars", "coeffs", "constant", "sense", "rhs", "name"}, 5, Access::Exclusive,
    "Add sum(coeffs[k] * x[vars[k]]) + constant <sense> rhs and return its index.\n"
    "\n"
    "vars, coeffs: variable ids and their coefficients, paired by position; a\n"
    "variable listed twice gets the sum of its coefficients.\n"
    "constant: moved to the right-hand side (the solver receives rhs - constant).\n"
    "sense: \"<\" (at most), \"=\" or \">\" (at least).\n"
    "rhs: the right-hand side.\n"
    "name: the row's name (default \"c<index>\").\n"
    "\n"
    "Raises ValueError for another sense, an id that names no variable of this\n"
    "model, vars and coeffs of different lengths, a NaN or infinite coefficient\n"
    "(or coefficients of one variable that sum to an infinity), a NaN constant\n"
    "or rhs, or a NUL character in name or a name over 255 bytes;\n"
    "TypeError for a wrong argument type; RuntimeError when the solver refuses\n"
    "the row.");

// Rows reach the solver one at a time after all checks, so a refusal at row 3 leaves rows 0 to 2
// in the model; add_matrix_constraints adds all or none.
inline constexpr auto add_constraints_declaration = method(
    "add_constraints", {"fs_vars", "fs_coeffs", "fs_consts", "senses", "rhss", "names"}, 5, Access::Exclusive,
    "Add one constraint per entry of fs_vars and return their indices.\n"
    "\n"
    "Row i is add_constraint(fs_vars[i], fs_coeffs[i], fs_consts[i], senses[i],\n"
    "rhss[i], names[i]). fs_coeffs, fs_consts, senses and rhss need one entry per\n"
    "row, fs_coeffs[i] as many as fs_vars[i]; names, when given, at least one per\n"
    "row. All arguments are checked before the first row reaches the solver.\n"
    "\n"
    "Raises ValueError for a length mismatch, an invalid sense, an unknown\n"
    "variable id, a NaN or infinite coefficient (or a variable's coefficients\n"
    "summing to one), a NaN constant or right-hand side, or a NUL character in\n"
    "a name or a name over 255 bytes (naming the row); TypeError for a wrong argument\n"
    "type; RuntimeError when the solver refuses a row (the rows added before it\n"
    "keep their indices).");

// All four are required, sense included. A repeated variable keeps its last coefficient here but
// sums in add_constraint: vars [0, 0], coeffs [1, 3] give 3 x0 as objective and 4 x0 in a row. The
// body maximises only for sense == 1, so -1, the solver's own MAXIMIZE, minimises.
inline constexpr auto set_objective_declaration = method(
    "set_objective", {"vars", "coeffs", "constant", "sense"}, 4, Access::Exclusive,
    "Replace the objective with sum(coeffs[k] * x[vars[k]]) + constant.\n"
    "\n"
    "vars, coeffs: variable ids and their coefficients; a variable listed twice\n"
    "keeps the last coefficient.\n"
    "constant: the objective's constant term.\n"
    "sense: 1 maximises; any other 32-bit value minimises.\n"
    "\n"
    "Raises ValueError for an unknown variable id, vars and coeffs of different\n"
    "lengths, or a NaN coefficient or constant, TypeError for a wrong argument type (a float sense\n"
    "included), OverflowError for a sense outside 32 bits, and RuntimeError when\n"
    "the solver refuses it.");

// Takes no arguments; the body runs the update with the interpreter lock released.
inline constexpr auto update_declaration = method(
    "update", Access::Exclusive,
    "Apply the solver's pending changes and return None.\n"
    "\n"
    "Raises RuntimeError when the solver reports an error.");

// The body holds a SolveInterrupt for the solve and releases the lock; these status codes are the
// wrapper's own, so optimal is 1 here but 2 in get_attr("Status").
inline constexpr auto optimize_declaration = method(
    "optimize", Access::Exclusive,
    "Solve the model and return its status: 0 Other, 1 Optimal, 2 Infeasible,\n"
    "3 Unbounded, 4 Suboptimal.\n"
    "\n"
    "Raises RuntimeError when the solver fails or its status cannot be read.");

// Shared, as a read. The body reads var_id as an unsigned 64-bit integer, which gives the
// OverflowError for -1, and turns an empty result into None.
inline constexpr auto get_var_value_declaration = method(
    "get_var_value", {"var_id"}, 1, Access::Shared,
    "Return the value of variable var_id in the current solution, as a float.\n"
    "\n"
    "var_id: the variable's id. None comes back when there is no solution to\n"
    "read or the id names no variable of this model.\n"
    "\n"
    "Raises OverflowError for a negative id and TypeError for one that is not a\n"
    "whole number.");

// An empty result from the model becomes None through optional_float.
inline constexpr auto get_objective_value_declaration = method(
    "get_objective_value", Access::Shared,
    "Return the objective value of the current solution, as a float, or None\n"
    "when there is none to read: before a solve, or after one that stopped\n"
    "before it found a solution.");

// The body tries the value as bool (numpy booleans included), then as a whole number in 64 bits,
// then as a float, then as text, keeping the first that works: 2**70 overflows the integer step
// and arrives as the float 1.1805916207174113e21. Silent and TimeLimit map to their own keys; any
// other name is a raw parameter.
inline constexpr auto set_optimizer_attr_declaration = method(
    "set_optimizer_attr", {"attr", "value"}, 2, Access::Exclusive,
    "Set a solver parameter on this model's environment and return None.\n"
    "\n"
    "attr: \"Silent\" takes a bool or number (true silences the log); \"TimeLimit\"\n"
    "takes seconds as an int or float. Any other name is passed to the solver as\n"
    "a parameter name.\n"
    "value: text sets a string parameter, a float a double parameter, a bool 1 or\n"
    "0, and an int a double parameter where the solver has one of that name,\n"
    "else an integer parameter.\n"
    "\n"
    "Raises TypeError for a value of another type (and for text given to\n"
    "\"Silent\" or \"TimeLimit\", or a bool given to \"TimeLimit\"), OverflowError\n"
    "for an int outside 32 bits given to an integer parameter, ValueError for a\n"
    "NUL character, and RuntimeError when the solver refuses the parameter or\n"
    "value.");

// Results, files and the end of a model's life.

inline constexpr auto get_attr_declaration = method(
    "get_attr", {"name"}, 1, Access::Shared,
    "Return the value of a model attribute: an int, float or str by its type.\n"
    "\n"
    "name: a model attribute as the solver names it, matched as the solver\n"
    "matches names (\"Status\", \"ObjVal\", \"MIPGap\", \"Runtime\", \"NumVars\",\n"
    "\"ModelName\", ...). Status is the solver's own code (2 optimal, 3\n"
    "infeasible, ...). None comes back when the solver has no value now, such\n"
    "as ObjVal before a solve.\n"
    "\n"
    "Raises ValueError for a name the solver does not know or that names a\n"
    "variable or constraint attribute, TypeError when name is not a str,\n"
    "NotImplementedError when the solver library cannot report attributes,\n"
    "and RuntimeError when the solver refuses the read.");

// Only name is required. Both element readers share one body, told apart by IdKind; without out it
// returns a new list, with out it fills the array and returns that same object.
inline constexpr auto get_var_attr_declaration = method(
    "get_var_attr", {"name", "ids", "out"}, 1, Access::Shared,
    "Return a variable attribute of many variables at once, as a list.\n"
    "\n"
    "name: a variable attribute (\"X\", \"RC\", \"LB\", \"UB\", \"Obj\", \"VType\",\n"
    "\"VarName\", \"Start\", \"IISLB\", \"IISUB\", ...). Floats, ints or one-character\n"
    "strs by its type.\n"
    "ids: the variables, in the order wanted (a list, tuple, range or integer\n"
    "array); every variable, in id order, when None.\n"
    "out: for a numeric attribute, a writable one-dimensional float64 array of\n"
    "exactly one entry per variable read, filled in place and returned instead\n"
    "of a list.\n"
    "\n"
    "Raises ValueError for an unknown attribute or one of another kind, an id\n"
    "that names no variable, or an out of the wrong length; TypeError for a\n"
    "wrong argument type or a text attribute with out; NotImplementedError when\n"
    "the solver library lacks the read; RuntimeError when the solver has no\n"
    "value now (X before a solve) or refuses the read.");

// Same body as get_var_attr with IdKind::Constraint, so ids here are constraint indices.
inline constexpr auto get_constr_attr_declaration = method(
    "get_constr_attr", {"name", "ids", "out"}, 1, Access::Shared,
    "Return a linear constraint attribute of many constraints at once, as a list.\n"
    "\n"
    "name: a constraint attribute (\"Pi\", \"Slack\", \"RHS\", \"Sense\",\n"
    "\"ConstrName\", \"IISConstr\", ...). Floats, ints or one-character strs by\n"
    "its type.\n"
    "ids: the constraint indices, in the order wanted; every constraint when None.\n"
    "out: as for get_var_attr.\n"
    "\n"
    "Raises as get_var_attr does.");

// Exclusive, and run with the lock released as optimize is; the flags it leaves are read by the
// Shared attribute readers.
inline constexpr auto compute_iis_declaration = method(
    "compute_iis", Access::Exclusive,
    "Compute an irreducible infeasible subsystem of an infeasible model and\n"
    "return None. The IIS flags are then read with get_var_attr(\"IISLB\"),\n"
    "get_var_attr(\"IISUB\") and get_constr_attr(\"IISConstr\").\n"
    "\n"
    "Raises RuntimeError when the solver refuses (a feasible model, for one)\n"
    "and NotImplementedError when the solver library cannot compute one.");

// The body converts path with the converter's path rule, writes with the lock released, and
// reports a failure with a "write" context naming the path.
inline constexpr auto write_declaration = method(
    "write", {"path"}, 1, Access::Exclusive,
    "Write the model to a file and return None; its extension says what the\n"
    "file holds, as the solver reads it: \".lp\", \".mps\" (also compressed, as\n"
    "\".lp.gz\"), or after a solve \".sol\" for the solution.\n"
    "\n"
    "path: a str or os.PathLike. The file appears whole or not at all: on any\n"
    "failure nothing is left behind and an existing file is unchanged.\n"
    "\n"
    "Raises OSError (FileNotFoundError, PermissionError, ...) naming the path\n"
    "when its folder cannot take the file, RuntimeError when the solver\n"
    "refuses (an unknown extension, say), TypeError when path is not a path,\n"
    "and NotImplementedError when the solver library cannot write files.");

// Access::None, as for __new__: there is no model before the call. The environment starts as
// Model() starts it, with the same notice and InternalFailure, and only reading the file runs with
// the lock released.
inline constexpr auto read_declaration = method(
    "read", {"path", "name", "dll_path"}, 1, Access::None,
    "Make a Model from a model file (\".lp\", \".mps\", ...), a class method.\n"
    "\n"
    "path: a str or os.PathLike. Its variables get ids 0, 1, ... and its\n"
    "constraints indices 0, 1, ... in the file's order.\n"
    "name: the model's name (default: the one the file gives).\n"
    "dll_path: the solver library, found as Model() finds it when None.\n"
    "\n"
    "Raises OSError naming the path when it cannot be opened, RuntimeError when\n"
    "the solver cannot read the file, NotImplementedError when the library\n"
    "cannot read files, and InternalFailure where Model() would.");

// Access::None lets this call through while optimize holds exclusive access, which is what allows
// stopping a solve from another thread. The body checks can_terminate first and refuses with the
// missing GRBterminate entry point.
inline constexpr auto terminate_declaration = method(
    "terminate", Access::None,
    "Ask a solve of this model that runs in another thread to stop soon and\n"
    "return None at once; optimize() then returns with the solver's\n"
    "interrupted status. The one method that works while optimize() runs;\n"
    "without a running solve it does nothing.\n"
    "\n"
    "Raises NotImplementedError when the solver library cannot stop a solve.");

// Exclusive, so a close while another call holds the model is turned away. The body resets the
// model's optional; a second close resets an empty optional, which does nothing.
inline constexpr auto close_declaration = method(
    "close", Access::Exclusive,
    "Free the solver model and this Model's share of the solver library now\n"
    "(on Gurobi, its license token) and return None. Every later call but\n"
    "close() raises RuntimeError; closing again does nothing. A with block\n"
    "closes the model at its end.\n"
    "\n"
    "Raises RuntimeError when another thread's call on this model is running.");

// Shared; the body raises the closed error when the model has been reset and otherwise returns a
// new reference to self.
inline constexpr auto enter_declaration = method(
    "__enter__", Access::Shared, "Return the model itself, which the with block closes at its end.");

// All three are required, as the with statement always passes them; the body resets the model as
// close does and returns None, which is false, so the exception is not suppressed.
inline constexpr auto exit_declaration = method(
    "__exit__", {"exc_type", "exc_value", "traceback"}, 3, Access::Exclusive,
    "Close the model and return None, so that an exception goes on.");

// Changes to a built model: lazy, as the solver's own changes are. The
// solver applies them at the next update() or optimize(); until then reads
// give the values from before.
inline constexpr auto set_var_attr_declaration = method(
    "set_var_attr", {"name", "ids", "values"}, 3, Access::Exclusive,
    "Set a variable attribute of many variables in one solver call and return None.\n"
    "\n"
    "name: \"LB\", \"UB\", \"Obj\", \"Start\" (a MIP start; 1e101 leaves a variable\n"
    "without one), \"VType\" or \"VarName\", in any case.\n"
    "ids: the variables (a list, tuple, range or integer array).\n"
    "values: one per id: floats (NaN refused; infinities taken), one-character\n"
    "strs C, B, I, S or N for VType, strs of at most 255 bytes for VarName.\n"
    "\n"
    "Every value is checked before the solver sees any; a refused call changes\n"
    "nothing. Raises ValueError for another attribute, an id that names no\n"
    "variable or a removed one, values and ids of different lengths, or a bad\n"
    "value; TypeError for a wrong argument type; NotImplementedError when the\n"
    "solver library cannot set attributes; RuntimeError when the solver refuses.");

// As with set_var_attr, every value is checked before the solver sees any, so one bad Sense among
// many leaves every constraint as it was.
inline constexpr auto set_constr_attr_declaration = method(
    "set_constr_attr", {"name", "ids", "values"}, 3, Access::Exclusive,
    "Set a linear constraint attribute of many constraints in one solver call\n"
    "and return None.\n"
    "\n"
    "name: \"RHS\", \"Sense\" or \"ConstrName\", in any case.\n"
    "ids: the constraints' indices.\n"
    "values: one per id: floats for RHS (NaN refused), \"<\", \">\" or \"=\" for\n"
    "Sense (also L, G, E), strs of at most 255 bytes for ConstrName.\n"
    "\n"
    "Raises as set_var_attr does.");

// All three required, paired by position: constr_ids [0, 0], var_ids [1, 2], values [3, 0] set
// x1's coefficient in row 0 to 3 and remove x2 from that row.
inline constexpr auto set_coefficients_declaration = method(
    "set_coefficients", {"constr_ids", "var_ids", "values"}, 3, Access::Exclusive,
    "Set the coefficient of variable var_ids[k] in constraint constr_ids[k] to\n"
    "values[k], for every k, in one solver call, and return None. A zero\n"
    "removes the coefficient.\n"
    "\n"
    "The three take one entry per change; values must be finite. Raises\n"
    "ValueError for lengths that differ, an unknown or removed id, or a value\n"
    "that is not finite; TypeError for a wrong argument type;\n"
    "NotImplementedError when the solver library cannot change coefficients;\n"
    "RuntimeError when the solver refuses.");

// Ids are not positions after a removal: removing 1 from x0, x1, x2 leaves id 2 naming x2 and id 1
// refused, so callers keep their ids.
inline constexpr auto remove_variables_declaration = method(
    "remove_variables", {"ids"}, 1, Access::Exclusive,
    "Remove variables, with their coefficients, in one solver call and return\n"
    "None. Their ids are refused from now on; every other id keeps naming its\n"
    "variable. An id listed twice is removed once.\n"
    "\n"
    "Raises ValueError for an id that names no variable or one already\n"
    "removed, TypeError for a wrong argument type, NotImplementedError when\n"
    "the solver library cannot remove variables, and RuntimeError when the\n"
    "solver refuses.");

// Indices behave as variable ids do after remove_variables: the removed ones are refused, the
// others unchanged.
inline constexpr auto remove_constraints_declaration = method(
    "remove_constraints", {"ids"}, 1, Access::Exclusive,
    "Remove linear constraints in one solver call and return None.\n"
    "\n"
    "ids: their indices, refused from now on; every other index keeps naming\n"
    "its constraint. An index listed twice is removed once.\n"
    "\n"
    "Raises as remove_variables does.");

// The matrix path: whole batches from arrays, one solver call each. Ids come
// back as a range, which costs nothing per element and which every method
// that takes ids reads without a Python object per id.
inline constexpr auto add_matrix_variables_declaration = method(
    "add_matrix_variables", {"n", "objs", "lbs", "ubs", "vtypes", "names"}, 1, Access::Exclusive,
    "Add n variables with their objective coefficients in one solver call and\n"
    "return their ids as a range.\n"
    "\n"
    "objs, lbs, ubs: one float for all, or one per variable (a list or float64\n"
    "array of exactly n). Defaults: objective 0, bounds 0 and +infinity.\n"
    "vtypes: one character for all, or one per variable: C, B, I, S or N\n"
    "(default C).\n"
    "names: one str per variable; without them the solver names the\n"
    "variables itself (C<index> on Gurobi and on the engine).\n"
    "\n"
    "Raises OverflowError for a negative n; ValueError for n above 2147483647,\n"
    "an array of another length than n, a NaN, an unknown type or a NUL\n"
    "character in a name; TypeError for a wrong argument type; RuntimeError\n"
    "when the solver refuses the variables (no ids are then used up).");

// Three required, names optional. In the tuple form, indptr [0, 2, 3], indices [0, 1, 1], data [1,
// 2, 4] give row 0 as x0 + 2 x1 and row 1 as 4 x1; a repeated row and column pair adds up.
inline constexpr auto add_matrix_constraints_declaration = method(
    "add_matrix_constraints", {"A", "senses", "rhss", "names"}, 3, Access::Exclusive,
    "Add the rows of A x <senses> rhss in one solver call and return their\n"
    "indices as a range.\n"
    "\n"
    "A: a sparse matrix whose column j is variable id j: a scipy.sparse CSR,\n"
    "CSC or COO array or matrix (any object with format, shape and indptr,\n"
    "indices, data, or row, col, data), or a tuple (indptr, indices, data) of\n"
    "compressed rows. Integer arrays of 4 or 8 bytes and float64 data are read\n"
    "whole, other numbers one by one. Entries of one row and column are\n"
    "summed, as the solver sums them.\n"
    "senses: one of \"<\", \"=\", \">\" for all rows, or one per row.\n"
    "rhss: one float for all rows, or one per row.\n"
    "names: one str per row; without them the solver names the rows itself\n"
    "(R<index> on Gurobi and on the engine).\n"
    "\n"
    "Every argument is checked before the solver sees any row, and the rows\n"
    "are added all together or not at all. Raises ValueError for arrays that\n"
    "do not fit each other or the shape, a column past the model's variables,\n"
    "a value that is not finite, an invalid sense, a NaN right-hand side or a\n"
    "NUL character in a name; TypeError for a wrong argument type;\n"
    "RuntimeError when the solver refuses the rows (no index is then used up).");

// All optional, so set_matrix_objective() changes nothing. The body refuses ids without coeffs
// before the model is touched and takes maximize only as a bool, so maximize=1 is a TypeError.
inline constexpr auto set_matrix_objective_declaration = method(
    "set_matrix_objective", {"coeffs", "ids", "constant", "maximize"}, 0, Access::Exclusive,
    "Set the parts of the objective that are given and return None; the\n"
    "others stay as they are.\n"
    "\n"
    "coeffs: objective coefficients (a list or float64 array), of the\n"
    "variables ids in that order, or of every variable in id order when ids\n"
    "is None: one solver call either way.\n"
    "constant: the objective's constant term.\n"
    "maximize: True maximises, False minimises.\n"
    "\n"
    "Raises ValueError for ids without coeffs, coeffs of another length than\n"
    "ids (or than the model's variables), an unknown or removed id, or a NaN;\n"
    "TypeError for a wrong argument type; NotImplementedError when ids are\n"
    "given (or removed variables wait for the update) and the solver library\n"
    "cannot set a list of attribute values; RuntimeError when the solver refuses.");

// The bodies: called with the arguments parsed and the access taken. A body
// reaches its arguments by the declared names, a["sense"] and
// a.converter("sense"), checked against the declaration when it compiles. A new
// method: a declaration above, a body declared here with
// Arguments<its_declaration>, and an entry in model_type.cpp's method table.
PyObject* add_variable(orbel::gurobi::GurobiModel& model, const Arguments<add_variable_declaration>& a);
// add_variables returns an id list built before the solver call, add_matrix_variables a range
// built after it.
PyObject* add_variables(orbel::gurobi::GurobiModel& model, const Arguments<add_variables_declaration>& a);
PyObject* add_constraint(orbel::gurobi::GurobiModel& model, const Arguments<add_constraint_declaration>& a);
PyObject* add_constraints(orbel::gurobi::GurobiModel& model, const Arguments<add_constraints_declaration>& a);
// set_objective replaces the whole objective, while set_matrix_objective changes only the parts
// given.
PyObject* set_objective(orbel::gurobi::GurobiModel& model, const Arguments<set_objective_declaration>& a);
PyObject* update(orbel::gurobi::GurobiModel& model, const Arguments<update_declaration>& a);
// update and optimize both run the solver with the interpreter lock released; optimize also keeps
// a SolveInterrupt for the length of the solve.
PyObject* optimize(orbel::gurobi::GurobiModel& model, const Arguments<optimize_declaration>& a);
// Both value readers return None rather than raising when the model has no value to give.
PyObject* get_var_value(orbel::gurobi::GurobiModel& model, const Arguments<get_var_value_declaration>& a);
PyObject* get_objective_value(orbel::gurobi::GurobiModel& model, const Arguments<get_objective_value_declaration>& a);
// A value that none of the four readings takes is refused as an unsupported parameter value before
// the model is called.
PyObject* set_optimizer_attr(orbel::gurobi::GurobiModel& model, const Arguments<set_optimizer_attr_declaration>& a);

// Results, files and the end of a model's life. The last three take the
// object itself: they work on a closed model too.
PyObject* get_attr(orbel::gurobi::GurobiModel& model, const Arguments<get_attr_declaration>& a);
PyObject* get_var_attr(orbel::gurobi::GurobiModel& model, const Arguments<get_var_attr_declaration>& a);
PyObject* get_constr_attr(orbel::gurobi::GurobiModel& model, const Arguments<get_constr_attr_declaration>& a);
PyObject* compute_iis(orbel::gurobi::GurobiModel& model, const Arguments<compute_iis_declaration>& a);
PyObject* write(orbel::gurobi::GurobiModel& model, const Arguments<write_declaration>& a);
PyObject* terminate(orbel::gurobi::GurobiModel& model, const Arguments<terminate_declaration>& a);
// close and exit both reset the object's optional model, and enter only tests it; taking self
// rather than a model is what lets them run after the reset.
PyObject* close(PyObject* self, const Arguments<close_declaration>& a);
PyObject* enter(PyObject* self, const Arguments<enter_declaration>& a);
PyObject* exit(PyObject* self, const Arguments<exit_declaration>& a);
// Model.read, a class method: `type` is the class it is called on.
PyObject* read_model(PyObject* type, PyObject* args, PyObject* kwargs);

// Changes.
PyObject* set_var_attr(orbel::gurobi::GurobiModel& model, const Arguments<set_var_attr_declaration>& a);
PyObject* set_constr_attr(orbel::gurobi::GurobiModel& model, const Arguments<set_constr_attr_declaration>& a);
PyObject* set_coefficients(orbel::gurobi::GurobiModel& model, const Arguments<set_coefficients_declaration>& a);
PyObject* remove_variables(orbel::gurobi::GurobiModel& model, const Arguments<remove_variables_declaration>& a);
PyObject* remove_constraints(orbel::gurobi::GurobiModel& model, const Arguments<remove_constraints_declaration>& a);

// The matrix path.
PyObject* add_matrix_variables(orbel::gurobi::GurobiModel& model, const Arguments<add_matrix_variables_declaration>& a);
PyObject* add_matrix_constraints(orbel::gurobi::GurobiModel& model,
                                 const Arguments<add_matrix_constraints_declaration>& a);
// Each part goes to set_objective_parts as an optional, so an omitted part stays as the model had
// it.
PyObject* set_matrix_objective(orbel::gurobi::GurobiModel& model, const Arguments<set_matrix_objective_declaration>& a);

}  // namespace velarix
