"""Build linear and mixed-integer models from plain lists and solve them with Gurobi.

The module holds one class, :class:`Model`. Each model loads the solver's C
library itself (found at run time, never linked), so nothing else needs
importing or configuring first.

Rules that hold for every method:

* Variable ids count from 0 in creation order, separately for each model;
  constraint indices do the same. A call that is refused (any exception)
  uses up no id and no index.
* Numbers may be given as ``int``, ``float`` or anything with ``__float__`` /
  ``__index__``; lists may be any sequence other than ``str``, NumPy arrays
  included.
* Senses are the characters ``"<"``, ``"="`` and ``">"``; any other text is
  refused with ``ValueError`` when the call runs. A ``str`` passes a type
  check, so a sense read from a file or kept in a variable needs no cast.
* Errors in the arguments raise ``TypeError``, ``ValueError`` or
  ``OverflowError`` before anything reaches the solver; a failure the solver
  reports raises ``RuntimeError``.
* A failed construction raises ``InternalFailure``, which derives from
  ``BaseException`` and is not a module attribute: catch it with
  ``except BaseException`` and check ``type(error).__name__``.
"""

import os
from collections.abc import Iterator
from types import TracebackType
from typing import Any, Literal, Protocol, SupportsFloat, SupportsIndex, TypeVar, Union, final, overload

from typing_extensions import Buffer, Self

__all__ = ["Model"]
__version__: str

_T_co = TypeVar("_T_co", covariant=True)

class _List(Protocol[_T_co]):
    """What the module takes as a list: any sequence but ``str`` (lists,
    tuples, ranges, arrays, NumPy arrays of one or two dimensions).

    ``str`` is left out by ``__contains__``, which takes only text there, and a
    ``dict`` by slicing.
    """

    def __len__(self) -> int: ...
    @overload
    def __getitem__(self, index: SupportsIndex, /) -> _T_co: ...
    @overload
    def __getitem__(self, index: slice, /) -> object: ...
    def __contains__(self, value: object, /) -> bool: ...
    def __iter__(self) -> Iterator[_T_co]: ...

# A real number: float and int, and whatever converts to one.
_Real = Union[SupportsFloat, SupportsIndex]
# A constraint's sense: at most, equal, at least. Any str passes (a sense read
# from data is a str); the three literals are what an editor offers, and the
# call refuses other text.
_Sense = Union[Literal["<", "=", ">"], str]
# What set_optimizer_attr accepts: bool, a whole number, a real number or text.
_AttributeValue = Union[str, SupportsFloat, SupportsIndex]
# A file's path, as open() takes it.
_Path = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]
class _ArrayInterface(Protocol):
    """A NumPy array as its stubs describe it before Python 3.12, where they
    declare no ``__buffer__``: the module reads it through the buffer protocol all the same."""

    @property
    def __array_interface__(self) -> dict[str, Any]: ...

# The caller's float64 array that a bulk read fills (a NumPy array, array.array, ...).
_Out = TypeVar("_Out", bound=Union[Buffer, _ArrayInterface])

class _CompressedMatrix(Protocol):
    """A matrix in compressed rows or columns (scipy.sparse CSR or CSC, or
    anything with these attributes; ``format`` ``"csr"`` or ``"csc"``)."""

    @property
    def indptr(self) -> _List[SupportsIndex]: ...
    @property
    def indices(self) -> _List[SupportsIndex]: ...
    @property
    def data(self) -> _List[_Real]: ...
    @property
    def shape(self) -> tuple[int, int]: ...

class _CoordinateMatrix(Protocol):
    """A matrix of (row, column, value) entries (scipy.sparse COO)."""

    @property
    def format(self) -> str: ...
    @property
    def row(self) -> _List[SupportsIndex]: ...
    @property
    def col(self) -> _List[SupportsIndex]: ...
    @property
    def data(self) -> _List[_Real]: ...
    @property
    def shape(self) -> tuple[int, int]: ...

# A sparse matrix of constraint rows: an object as above, or (indptr, indices, data) of compressed rows.
_Matrix = Union[
    _CompressedMatrix,
    _CoordinateMatrix,
    tuple[_List[SupportsIndex], _List[SupportsIndex], _List[_Real]],
]

@final
class Model:
    """One solver model: variables, linear constraints and an objective.

    Status codes that :meth:`optimize` returns: 0 Other, 1 Optimal,
    2 Infeasible, 3 Unbounded, 4 Suboptimal.
    """

    def __new__(cls, name: str | None = None, dll_path: str | None = None) -> Model:
        """Load the solver library, start an environment and create an empty model.

        ``name`` names the solver model (default ``"model"``). ``dll_path`` is
        the solver library's file; without it the library is the file named by
        ``VELARIX_GUROBI_LIBRARY``, else the first found in
        ``$GUROBI_HOME/lib``, in two fixed install folders, or in a
        pip-installed gurobipy (which is never imported), else the HiGHS engine
        installed with this module; the engine also stands in for a Gurobi
        library that has no license for this program
        (``VELARIX_GUROBI_NO_FALLBACK`` turns that off). Two notice lines on
        the process's standard output say that the search ran and which engine
        it chose, and why.

        Raises ``TypeError`` for arguments that are not text, and
        ``InternalFailure`` (a ``BaseException``) when the library cannot be
        found or loaded, lacks an entry point, or refuses the environment or
        the model (e.g. "Failed to load Gurobi environment: error code 10009"
        with ``dll_path`` and no license that serves this module), or when
        ``name`` holds a NUL character; its message ends with what to do.
        """

    def add_variable(
        self,
        name: str | None = None,
        vtype: str | None = None,
        lb: _Real | None = None,
        ub: _Real | None = None,
    ) -> int:
        """Add one variable and return its id (the model's variable count before the call).

        ``vtype`` is one character: ``"C"`` continuous (default), ``"B"``
        binary, ``"I"`` integer, ``"S"`` semi-continuous, ``"N"``
        semi-integer. Bounds default to 0 and +infinity. The solver sees the
        name as ``"<name>_<id>"`` (default ``"x<id>"``).

        Raises ``TypeError`` for a wrong argument type, ``ValueError`` when
        ``vtype`` is not one of those characters, a bound is NaN or ``name``
        holds a NUL character, and ``RuntimeError`` when the solver refuses the
        variable.
        """

    def add_variables(
        self,
        n: SupportsIndex,
        names: _List[str] | None = None,
        vtypes: _List[str] | None = None,
        lbs: _List[_Real] | None = None,
        ubs: _List[_Real] | None = None,
    ) -> list[int]:
        """Add ``n`` variables in one solver call and return their ids, consecutive from the next free id.

        Each list, when given, needs at least ``n`` entries; the first ``n``
        are used. Defaults: names ``"x<id>"``, type ``"C"``, bounds 0 and
        +infinity. ``n`` may be 0 (returns ``[]``).

        Raises ``OverflowError`` for a negative ``n``; ``ValueError`` when
        ``n`` exceeds 2147483647, a list is shorter than ``n``, a type is not
        one of C, B, I, S, N, a bound is NaN or a name holds a NUL character; ``TypeError`` for a
        wrong argument or element type; ``RuntimeError`` when the solver
        refuses the variables (no ids are then used up).
        """

    def add_constraint(
        self,
        vars: _List[SupportsIndex],
        coeffs: _List[_Real],
        constant: _Real,
        sense: _Sense,
        rhs: _Real,
        name: str | None = None,
    ) -> int:
        """Add ``sum(coeffs[k] * x[vars[k]]) + constant <sense> rhs`` and return its index.

        ``sense`` is ``"<"`` (at most), ``"="`` or ``">"`` (at least). The
        solver receives ``rhs - constant`` as the right-hand side and the name
        ``name`` (default ``"c<index>"``). A variable listed twice gets the sum
        of its coefficients.

        Raises ``ValueError`` for another sense, an id that names no variable
        of this model, ``vars`` and ``coeffs`` of different lengths, a NaN or
        infinite coefficient (or coefficients of one variable that sum to an
        infinity), a NaN ``constant`` or ``rhs``, or a NUL character in
        ``name`` or a name over 255 bytes; ``TypeError`` for a wrong argument type;
        ``RuntimeError`` when the solver refuses the row.
        """

    def add_constraints(
        self,
        fs_vars: _List[_List[SupportsIndex]],
        fs_coeffs: _List[_List[_Real]],
        fs_consts: _List[_Real],
        senses: _List[_Sense],
        rhss: _List[_Real],
        names: _List[str] | None = None,
    ) -> list[int]:
        """Add one constraint per entry of ``fs_vars`` (as :meth:`add_constraint`) and return their indices.

        Every list needs one entry per row (``names`` at least one), and
        ``fs_coeffs[i]`` as many entries as ``fs_vars[i]``. All arguments are
        checked before the first row reaches the solver.

        Raises ``ValueError`` for a length mismatch, an invalid sense, an
        unknown variable id, a NaN or infinite coefficient, a NaN constant or
        right-hand side, or a NUL character in a name (naming the row); ``TypeError`` for a
        wrong argument type; ``RuntimeError`` when the solver refuses a row
        (the rows added before it keep their indices).
        """

    def set_objective(
        self,
        vars: _List[SupportsIndex],
        coeffs: _List[_Real],
        constant: _Real,
        sense: SupportsIndex,
    ) -> None:
        """Replace the objective with ``sum(coeffs[k] * x[vars[k]]) + constant``.

        Only ``sense`` 1 maximises; 0, -1 and any other 32-bit value minimise
        (the opposite of Gurobi's own MINIMIZE = 1, MAXIMIZE = -1). A variable
        listed twice keeps the last coefficient.

        Raises ``ValueError`` for an unknown variable id, ``vars`` and
        ``coeffs`` of different lengths, or a NaN coefficient or constant, ``TypeError`` for a wrong argument
        type (a ``float`` sense included), ``OverflowError`` for a sense
        outside 32 bits, and ``RuntimeError`` when the solver refuses it.
        """

    def update(self) -> None:
        """Apply the solver's pending changes. Raises ``RuntimeError`` when the solver reports an error."""

    def optimize(self) -> int:
        """Solve the model and return its status: 0 Other, 1 Optimal, 2 Infeasible, 3 Unbounded, 4 Suboptimal.

        Raises ``RuntimeError`` when the solver fails or its status cannot be read.
        """

    def get_var_value(self, var_id: SupportsIndex) -> float | None:
        """The value of variable ``var_id`` in the current solution.

        ``None`` when there is no solution to read or the id names no
        variable of this model. Raises ``OverflowError`` for a negative id and
        ``TypeError`` for one that is not a whole number.
        """

    def get_objective_value(self) -> float | None:
        """The objective value of the current solution, or ``None`` when there is none to read.

        ``None`` also after a solve that stopped (a time limit, an interrupt)
        before it found a solution.
        """

    def set_optimizer_attr(self, attr: str, value: _AttributeValue) -> None:
        """Set a solver parameter on this model's environment.

        ``"Silent"`` takes a bool or number (true silences the log);
        ``"TimeLimit"`` takes seconds as an int or float. Any other name is
        passed to the solver as a parameter name: text sets a string
        parameter, a float a double parameter, a bool 1 or 0, and an int a
        double parameter where the solver has one of that name, else an
        integer parameter.

        Raises ``TypeError`` for a value of another type (and for text given
        to ``"Silent"`` or ``"TimeLimit"``, or a bool given to
        ``"TimeLimit"``), ``OverflowError`` for an int outside 32 bits given to
        an integer parameter, ``ValueError`` for a NUL character, and
        ``RuntimeError`` when the solver refuses the parameter or value.
        """

    # Results, files and the end of a model's life.

    def get_attr(self, name: str) -> int | float | str | None:
        """The value of a model attribute, as the solver names it: ``int``, ``float`` or ``str`` by its type.

        Names match as the solver matches them (``"Status"``, ``"ObjVal"``,
        ``"MIPGap"``, ``"Runtime"``, ``"NumVars"``, ``"ModelName"``, ...);
        ``"Status"`` is the solver's own code (2 optimal, 3 infeasible, ...).
        ``None`` when the solver has no value now, such as ``"ObjVal"`` before
        a solve.

        Raises ``ValueError`` for a name the solver does not know or that
        names a variable or constraint attribute, ``NotImplementedError`` when
        the solver library cannot report attributes, and ``RuntimeError`` when
        the solver refuses the read.
        """

    @overload
    def get_var_attr(self, name: str, ids: _List[SupportsIndex] | None = None, out: None = None) -> list[Any]: ...
    @overload
    def get_var_attr(self, name: str, ids: _List[SupportsIndex] | None, out: _Out) -> _Out: ...
    @overload
    def get_var_attr(self, name: str, ids: _List[SupportsIndex] | None = None, *, out: _Out) -> _Out:
        """A variable attribute of many variables in one call: a list of floats, ints or one-character strs by its type.

        ``name`` is a variable attribute (``"X"``, ``"RC"``, ``"LB"``, ``"UB"``,
        ``"Obj"``, ``"VType"``, ``"VarName"``, ``"Start"``, ``"IISLB"``,
        ``"IISUB"``, ...). ``ids`` lists the variables in the order wanted;
        ``None`` reads every variable in id order. A numeric attribute can
        fill ``out``, a writable one-dimensional float64 array with one entry
        per variable read, in place; ``out`` is then returned.

        Raises ``ValueError`` for an unknown attribute or one of another kind,
        an id that names no variable, or an ``out`` of the wrong length;
        ``TypeError`` for a wrong argument type or a text attribute with
        ``out``; ``NotImplementedError`` when the solver library lacks the
        read; ``RuntimeError`` when the solver has no value now (``"X"``
        before a solve) or refuses the read.
        """

    @overload
    def get_constr_attr(self, name: str, ids: _List[SupportsIndex] | None = None, out: None = None) -> list[Any]: ...
    @overload
    def get_constr_attr(self, name: str, ids: _List[SupportsIndex] | None, out: _Out) -> _Out: ...
    @overload
    def get_constr_attr(self, name: str, ids: _List[SupportsIndex] | None = None, *, out: _Out) -> _Out:
        """A linear constraint attribute of many constraints in one call, as :meth:`get_var_attr` reads variables.

        ``name`` is a constraint attribute (``"Pi"``, ``"Slack"``, ``"RHS"``,
        ``"Sense"``, ``"ConstrName"``, ``"IISConstr"``, ...); ``ids`` lists
        constraint indices.
        """

    def compute_iis(self) -> None:
        """Compute an irreducible infeasible subsystem of an infeasible model.

        The flags are then read with ``get_var_attr("IISLB")``,
        ``get_var_attr("IISUB")`` and ``get_constr_attr("IISConstr")``. Raises
        ``RuntimeError`` when the solver refuses (a feasible model, for one).
        """

    def write(self, path: _Path) -> None:
        """Write the model to a file whose extension says what it holds: ``.lp``, ``.mps`` (also ``.lp.gz``, ...), or ``.sol`` after a solve.

        The file appears whole or not at all. Raises ``OSError``
        (``FileNotFoundError``, ``PermissionError``, ...) naming the path when
        its folder cannot take the file, and ``RuntimeError`` when the solver
        refuses (an unknown extension, say).
        """

    @classmethod
    def read(cls, path: _Path, name: str | None = None, dll_path: str | None = None) -> Model:
        """Make a Model from a model file (``.lp``, ``.mps``, ...), finding the library as ``Model()`` does.

        Variables get ids and constraints indices 0, 1, ... in the file's
        order. Raises ``OSError`` naming the path when it cannot be opened and
        ``RuntimeError`` when the solver cannot read the file.
        """

    def terminate(self) -> None:
        """Ask a solve of this model running in another thread to stop soon; the one method that works meanwhile.

        ``optimize()`` then returns with the solver's interrupted status.
        Raises ``NotImplementedError`` when the library cannot stop a solve.
        """

    def close(self) -> None:
        """Free the solver model and this Model's share of the library now (on Gurobi, its license token).

        Every later call but ``close()`` raises ``RuntimeError``; closing again
        does nothing.
        """

    def __enter__(self) -> Self:
        """The model itself; the ``with`` block closes it at its end."""

    def __exit__(
        self,
        exc_type: type[BaseException] | None,
        exc_value: BaseException | None,
        traceback: TracebackType | None,
    ) -> None:
        """Close the model; an exception goes on."""

    # Changes: lazy, as the solver's own changes; update() or optimize() applies them.

    def set_var_attr(self, name: str, ids: _List[SupportsIndex], values: _List[Any]) -> None:
        """Set a variable attribute of many variables in one solver call.

        ``name`` is ``"LB"``, ``"UB"``, ``"Obj"``, ``"Start"`` (a MIP start;
        1e101 leaves a variable without one), ``"VType"`` or ``"VarName"``, in
        any case. ``values`` holds one entry per id: floats (NaN refused,
        infinities taken), one-character strs ``C``, ``B``, ``I``, ``S``, ``N``
        for ``"VType"``, strs of at most 255 bytes for ``"VarName"``.

        Every value is checked before the solver sees any; a refused call
        changes nothing. Raises ``ValueError`` for another attribute, an
        unknown or removed id, lengths that differ or a bad value;
        ``TypeError`` for a wrong argument type; ``NotImplementedError`` when
        the solver library cannot set attributes; ``RuntimeError`` when the
        solver refuses.
        """

    def set_constr_attr(self, name: str, ids: _List[SupportsIndex], values: _List[Any]) -> None:
        """Set a linear constraint attribute of many constraints in one solver call, as :meth:`set_var_attr` does.

        ``name`` is ``"RHS"`` (floats, NaN refused), ``"Sense"`` (``"<"``,
        ``">"``, ``"="``, also ``L``, ``G``, ``E``) or ``"ConstrName"``.
        """

    def set_coefficients(
        self, constr_ids: _List[SupportsIndex], var_ids: _List[SupportsIndex], values: _List[_Real]
    ) -> None:
        """Set the coefficient of ``var_ids[k]`` in ``constr_ids[k]`` to ``values[k]`` in one solver call; 0 removes it.

        Raises ``ValueError`` for lengths that differ, an unknown or removed
        id, or a value that is not finite.
        """

    def remove_variables(self, ids: _List[SupportsIndex]) -> None:
        """Remove variables in one solver call. Their ids are refused from now on; the others keep naming theirs.

        Raises ``ValueError`` for an id that names no variable or one already removed.
        """

    def remove_constraints(self, ids: _List[SupportsIndex]) -> None:
        """Remove linear constraints in one solver call; their indices are refused from now on, the others stay."""

    # The matrix path: whole batches from arrays, one solver call each. Ids
    # come back as a range, which every method that takes ids reads whole.

    def add_matrix_variables(
        self,
        n: SupportsIndex,
        objs: _Real | _List[_Real] | None = None,
        lbs: _Real | _List[_Real] | None = None,
        ubs: _Real | _List[_Real] | None = None,
        vtypes: str | _List[str] | None = None,
        names: _List[str] | None = None,
    ) -> range:
        """Add ``n`` variables with their objective coefficients in one solver call; return their ids as a range.

        ``objs``, ``lbs``, ``ubs``: one number for all, or exactly ``n``
        (defaults 0, 0 and +infinity). ``vtypes``: one character for all or
        one per variable (default ``"C"``). Without ``names`` the solver
        names the variables itself (``C<index>``).

        Raises ``OverflowError`` for a negative ``n``; ``ValueError`` for an
        array of another length than ``n``, a NaN, an unknown type or a NUL
        character in a name; ``RuntimeError`` when the solver refuses (no ids
        are then used up).
        """

    def add_matrix_constraints(
        self,
        A: _Matrix,
        senses: _Sense | _List[str],
        rhss: _Real | _List[_Real],
        names: _List[str] | None = None,
    ) -> range:
        """Add the rows of ``A x <senses> rhss`` in one solver call; return their indices as a range.

        Column ``j`` of ``A`` is variable id ``j``; entries of one row and
        column are summed. ``senses`` and ``rhss``: one for all rows or one
        per row. Without ``names`` the solver names the rows itself
        (``R<index>``). The rows are added all together or not at all.

        Raises ``ValueError`` for arrays that do not fit each other or the
        shape, a column past the model's variables, a value that is not
        finite, an invalid sense, a NaN right-hand side or a NUL character in
        a name; ``TypeError`` for a wrong argument type; ``RuntimeError`` when
        the solver refuses the rows (no index is then used up).
        """

    def set_matrix_objective(
        self,
        coeffs: _List[_Real] | None = None,
        ids: _List[SupportsIndex] | None = None,
        constant: _Real | None = None,
        maximize: bool | None = None,
    ) -> None:
        """Set the parts of the objective that are given, in one solver call each; the others stay.

        ``coeffs`` are the coefficients of ``ids``, in that order, or of every
        variable in id order when ``ids`` is None.

        Raises ``ValueError`` for ``ids`` without ``coeffs``, lengths that
        differ, an unknown or removed id or a NaN; ``NotImplementedError`` when
        ``ids`` are given and the solver library cannot set a list of values.
        """
