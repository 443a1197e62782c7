/*
 * Reads Python arguments into a SparseMatrix. A 3-tuple is read as compressed rows. Any other
 * object's `format` attribute picks rows, columns or coordinates, and its attributes supply the
 * three arrays and the shape. Each array is read through a Converter named after it, so conversion
 * errors point at, for example, 'A.indices'. The inner indices are read into ints, and an entry at
 * or above 2^31 is recorded in inner_past_int instead of refused. one_or_each reads bound values
 * given either as one number or as a sequence.
 */
#include "matrix_arguments.h"

#include <cstring>
#include <string>

#include "binding/buffer.h"
#include "binding/py_ref.h"

namespace velarix {
namespace {

using orbel::gurobi::SparseMatrix;

// Arrays of a matrix keep their owner's argument name in their errors
// ("argument 'A.indices': ..."), so the argument's name is fixed here.
struct ArrayNames {
    // The index pointer or row array; after its "A." prefix, it is also the attribute read from a
    // matrix object.
    const char* outer;
    // The index or column array, read as ints.
    const char* inner;
    const char* data;
};
// Used for tuples and for CSR and CSC objects.
constexpr ArrayNames compressed_names{"A.indptr", "A.indices", "A.data"};
// COO objects name their arrays row and col instead.
constexpr ArrayNames coordinate_names{"A.row", "A.col", "A.data"};

// Sets a TypeError naming the argument and the object's type, and returns false so readers can
// return it directly.
bool not_a_matrix(const char* argument, PyObject* object, const std::string& why) {
    PyErr_SetString(PyExc_TypeError, ("argument '" + std::string(argument) + "': " +
                                      cast_error_message(object, "sparse matrix") + ": " + why)
                                         .c_str());
    return false;
}

// An index array: a negative or too large entry raises as the argument's own.
bool index_array(const char* name, PyObject* object, std::vector<std::uint64_t>& out) {
    const Converter converter(name);
    // id_list reads unsigned indices; prefix_error is reached, with the array's name and
    // OverflowError, only when that read fails.
    return converter.id_list(object, out) || prefix_error(name, PyExc_OverflowError);
}

// An index array read straight into the solver's ints: a buffer whole, else one by one.
bool int_index_array(const char* name, PyObject* object, std::vector<int>& out, std::optional<std::uint64_t>& past) {
    // 2^31 = 2147483648 is the first value a 32-bit signed int cannot hold.
    constexpr std::uint64_t limit = std::uint64_t{1} << 31;
    const Converter converter(name);
    // Exact lists and tuples go straight to the element loop; any other object is first tried as a
    // buffer.
    if (!PyList_CheckExact(object) && !PyTuple_CheckExact(object)) {
        buffer::Shape shape;
        // Read as one column, with the same limit; NotApplicable falls through to reading element
        // by element.
        switch (buffer::append_columns(converter, object, 1, limit, out, past, shape)) {
            case buffer::Read::Appended: return true;
            case buffer::Read::Failed: return prefix_error(name, PyExc_OverflowError);
            case buffer::Read::NotApplicable: break;
        }
    }
    // The length hint only sizes the reservation; the loop still appends whatever the object
    // yields.
    out.reserve(Converter::length_hint(object));
    return converter.for_each_element(object, [&](PyObject* element) {
        std::uint64_t index = 0;
        if (!converter.u64(element, index)) return false;
        // Only the first out-of-range index is kept: [3, 2147483648, 5000000000] leaves past =
        // 2147483648 and out = [3, 0, 0].
        if (index >= limit && !past) past = index;
        // The 0 placeholder keeps out as long as the input, so positions in later checks still
        // line up.
        out.push_back(index < limit ? static_cast<int>(index) : 0);
        return true;
    }) || prefix_error(name, PyExc_OverflowError);
}

bool value_array(const char* name, PyObject* object, std::vector<double>& out) {
    return Converter(name).real_list(object, out);
}

bool read_arrays(PyObject* outer, PyObject* inner, PyObject* data, const ArrayNames& names, SparseMatrix& out) {
    // The && order reads outer, then inner, then data, and stops at the first failure, so only one
    // exception is ever set.
    return index_array(names.outer, outer, out.outer) &&
           int_index_array(names.inner, inner, out.inner, out.inner_past_int) && value_array(names.data, data, out.values);
}

// `shape`: two whole numbers.
bool read_shape(PyObject* object, SparseMatrix& out) {
    // The attribute is fetched again here; a failing fetch returns false with Python's exception
    // left set.
    PyRef shape = PyRef::steal(PyObject_GetAttrString(object, "shape"));
    if (!shape) return false;
    std::vector<std::uint64_t> extents;
    // Reading the shape as an index list refuses negative extents; (3, 4) gives 3 rows and 4
    // columns.
    if (!index_array("A.shape", shape.get(), extents)) return false;
    if (extents.size() != 2) {
        return value_error("argument 'A.shape': holds " + std::to_string(extents.size()) +
                           " entries but a matrix has 2 dimensions");
    }
    out.rows = extents[0];
    out.columns = extents[1];
    return true;
}

// The object's attribute, or null with an exception set that says what is missing.
PyRef attribute(const char* argument, PyObject* object, const char* name) {
    PyRef value = PyRef::steal(PyObject_GetAttrString(object, name));
    // Only a missing attribute becomes the not-a-matrix TypeError; any other exception raised by
    // the lookup is left as it is.
    if (!value && PyErr_ExceptionMatches(PyExc_AttributeError)) {
        PyErr_Clear();
        not_a_matrix(argument, object,
                     std::string("it has no attribute '") + name +
                         "'; pass a scipy.sparse CSR, CSC or COO matrix or a tuple (indptr, indices, data)");
    }
    return value;
}

}  // namespace

bool read_sparse_matrix(const char* argument, PyObject* object, SparseMatrix& out) {
    // PyTuple_Check also accepts tuple subclasses, so they take this path too.
    if (PyTuple_Check(object)) {
        if (PyTuple_Size(object) != 3)
            return not_a_matrix(argument, object, "a tuple must hold (indptr, indices, data)");
        out.layout = SparseMatrix::Layout::Rows;
        // The items are borrowed references, which stay valid because the tuple itself is held by
        // the caller.
        return read_arrays(PyTuple_GetItem(object, 0), PyTuple_GetItem(object, 1), PyTuple_GetItem(object, 2),
                           compressed_names, out);
    }
    // Without a format (or with a format that is no str, such as str.format) it is taken as compressed rows.
    std::string format = "csr";
    PyRef format_name = PyRef::steal(PyObject_GetAttrString(object, "format"));
    if (format_name) {
        // A str format is read as text; a non-str format leaves "csr" in place.
        if (PyUnicode_Check(format_name.get()) && !raw::text(format_name.get(), format)) return false;
    } else if (PyErr_ExceptionMatches(PyExc_AttributeError)) {
        PyErr_Clear();
    } else {
        return false;
    }
    // Example: format "coo" gives Layout::Coordinates and the row/col/data names; "bsr" is refused
    // with the advice to call .tocsr().
    const bool coordinates = format == "coo";
    if (format == "csr") out.layout = SparseMatrix::Layout::Rows;
    else if (format == "csc") out.layout = SparseMatrix::Layout::Columns;
    else if (coordinates) out.layout = SparseMatrix::Layout::Coordinates;
    else {
        return not_a_matrix(argument, object,
                            "its format is '" + format + "'; convert it with .tocsr() (CSR, CSC and COO are read)");
    }
    const ArrayNames& names = coordinates ? coordinate_names : compressed_names;
    // The attributes are the names past their "A.".
    PyRef outer = attribute(argument, object, names.outer + 2);
    if (!outer) return false;
    PyRef inner = attribute(argument, object, names.inner + 2);
    if (!inner) return false;
    PyRef data = attribute(argument, object, names.data + 2);
    if (!data) return false;
    // Shape is checked for presence before any array is converted, so a missing shape reports as
    // not-a-matrix; read_shape fetches it again afterwards.
    if (PyRef shape = attribute(argument, object, "shape"); !shape) return false;
    // The shape is read only after all three arrays have converted.
    return read_arrays(outer.get(), inner.get(), data.get(), names, out) && read_shape(object, out);
}

bool is_single_number(PyObject* object) {
    // Floats and ints are single numbers. Any other object counts only if it has number methods
    // and is not a sequence, so a sequence that supports arithmetic is read as a list.
    return PyFloat_Check(object) || PyLong_Check(object) || (PyNumber_Check(object) && !PySequence_Check(object));
}

bool one_or_each(const Converter& converter, PyObject* object, orbel::gurobi::BoundValues& out, Accepts rule) {
    if (is_single_number(object)) {
        double value = 0.0;
        // A single value is checked with an empty Place, while list entries below carry {"entry",
        // k}.
        if (!converter.f64(object, value) || !check_number(converter.argument(), {}, value, rule)) return false;
        out = value;
        return true;
    }
    // emplace turns out into an empty vector before the read; the callback checks each value with
    // its position.
    return converter.real_list(object, out.emplace<std::vector<double>>(), [&](std::size_t entry, double value) {
        return check_number(converter.argument(), {"entry", entry}, value, rule);
    });
}

}  // namespace velarix
