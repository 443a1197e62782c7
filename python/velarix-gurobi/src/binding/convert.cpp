/*
 * Turns Python argument objects into C++ values, and builds the error text and index objects used
 * around them. Each raw function reads one object and sets an unprefixed exception on failure. The
 * Converter methods call those functions and, on a TypeError, re-raise it with the argument's name
 * in front through prefix_error. The list readers try a faster route first: a range is computed
 * from its ends, and a contiguous buffer is copied by the buffer module. Element-by-element
 * conversion runs only when that route answers NotApplicable.
 */
#include "convert.h"

#include <algorithm>
#include <limits>

#include "buffer.h"
#include "display_text.h"

namespace velarix {
namespace {

// Gives "object" when the type has no readable __qualname__. The lookup's error is cleared so that
// composing one message never leaves a different exception pending.
std::string qualified_type_name(PyObject* object) {
    PyRef name = PyRef::steal(PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(object)), "__qualname__"));
    if (!name) PyErr_Clear();
    return display_text(name.get(), "object");
}

}  // namespace

// For example, an int passed where a str is wanted yields "'int' object cannot be cast as 'str'".
std::string cast_error_message(PyObject* object, const char* target) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on the chained + form here.
    std::string message = "'";
    message += qualified_type_name(object);
    message += "' object cannot be cast as '";
    message += target;
    message += '\'';
    return message;
}

// A range excludes its stop, hence first + count: first 3 and count 2 give range(3, 5), which
// holds 3 and 4.
PyObject* index_range(std::uint64_t first, std::uint64_t count) {
    return PyObject_CallFunction(reinterpret_cast<PyObject*>(&PyRange_Type), "KK",
                                 static_cast<unsigned long long>(first), static_cast<unsigned long long>(first + count));
}

PyObject* index_list(std::uint64_t first, std::uint64_t count) {
    // list(range(...)) makes the ints without a C-API call per element.
    PyRef range = PyRef::steal(index_range(first, count));
    return range ? PySequence_List(range.get()) : nullptr;
}

bool prefix_type_error(const char* argument) { return prefix_error(argument, PyExc_TypeError); }

// Replaces a pending exception of type `kind` with a new one of that type, reading "argument
// '<name>': <old message>" and keeping the old cause. Another pending type is left untouched. If
// building the replacement fails, that failure is what stays set.
bool prefix_error(const char* argument, PyObject* kind) {
    if (!PyErr_ExceptionMatches(kind)) return false;
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    // Normalizing makes `value` an exception instance, so str() gives its message and its cause
    // can be read.
    PyErr_NormalizeException(&type, &value, &traceback);
    PyRef owned_type = PyRef::steal(type), original = PyRef::steal(value), owned_traceback = PyRef::steal(traceback);

    // Without a value the message is empty, and the prefix stands alone.
    PyRef message = PyRef::steal(original ? PyObject_Str(original.get()) : PyUnicode_FromString(""));
    if (!message) return false;
    PyRef prefixed = PyRef::steal(PyUnicode_FromFormat("argument '%s': %U", argument, message.get()));
    if (!prefixed) return false;
    PyRef replacement = PyRef::steal(PyObject_CallFunctionObjArgs(kind, prefixed.get(), nullptr));
    if (!replacement) return false;
    if (original) {
        // PyException_GetCause returns a new reference and PyException_SetCause steals one, so the
        // cause moves over without a leak.
        if (PyObject* cause = PyException_GetCause(original.get())) PyException_SetCause(replacement.get(), cause);
    }
    PyErr_SetObject(kind, replacement.get());
    return false;
}

bool raw::text(PyObject* object, std::string& out) {
    if (!PyUnicode_Check(object)) {
        PyErr_SetString(PyExc_TypeError, cast_error_message(object, "str").c_str());
        return false;
    }
    // Strict UTF-8: a lone surrogate raises the interpreter's UnicodeEncodeError.
    PyRef bytes = PyRef::steal(PyUnicode_AsUTF8String(object));
    if (!bytes) return false;
    char* data = nullptr;
    Py_ssize_t size = 0;
    if (PyBytes_AsStringAndSize(bytes.get(), &data, &size) != 0) return false;
    // `out` is replaced, not appended to, and only on success.
    out.assign(data, static_cast<std::size_t>(size));
    return true;
}

bool raw::character(PyObject* object, char32_t& out) {
    if (!PyUnicode_Check(object)) {
        PyErr_SetString(PyExc_TypeError, cast_error_message(object, "str").c_str());
        return false;
    }
    const Py_ssize_t length = PyUnicode_GetLength(object);
    if (length < 0) return false;
    if (length != 1) {
        PyErr_SetString(PyExc_ValueError, "expected a string of length 1");
        return false;
    }
    const Py_UCS4 code = PyUnicode_ReadChar(object, 0);
    // The all-ones value means failure only when an exception is also set.
    if (code == static_cast<Py_UCS4>(-1) && PyErr_Occurred()) return false;
    out = static_cast<char32_t>(code);
    return true;
}

namespace {

// The object as an int: itself, or what its __index__ gives.
PyRef as_index(PyObject* object) {
    // An exact int or an int subclass is used as it is; anything else goes through __index__, so a
    // float raises TypeError.
    if (PyLong_Check(object)) return PyRef::borrow(object);
    return PyRef::steal(PyNumber_Index(object));
}

}  // namespace

bool raw::u64_of_index(PyObject* object, std::uint64_t& out) {
    PyRef index = as_index(object);
    if (!index) return false;
    // Negative ints and ints past 2**64 - 1 raise OverflowError here.
    const unsigned long long value = PyLong_AsUnsignedLongLong(index.get());
    if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return false;
    out = value;
    return true;
}

bool raw::i32(PyObject* object, std::int32_t& out) {
    PyRef index = as_index(object);
    if (!index) return false;
    int overflow = 0;
    // The overflow flag and the range check share one message. For example, 2**31 is 2147483648,
    // one past the int32 maximum, so it raises.
    const long long value = PyLong_AsLongLongAndOverflow(index.get(), &overflow);
    if (value == -1 && PyErr_Occurred()) return false;
    if (overflow != 0 || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        PyErr_SetString(PyExc_OverflowError, "Python int too large to convert to C int");
        return false;
    }
    out = static_cast<std::int32_t>(value);
    return true;
}

bool raw::path(PyObject* object, std::string& out) {
    // PyOS_FSPath accepts str, bytes or os.PathLike and yields a str or bytes. A str is encoded
    // below; bytes pass through unchanged.
    PyRef path = PyRef::steal(PyOS_FSPath(object));
    if (!path) return false;
    // The file system's own encoding, with undecodable bytes kept as they came.
    PyRef bytes = PyUnicode_Check(path.get()) ? PyRef::steal(PyUnicode_EncodeFSDefault(path.get()))
                                              : std::move(path);
    char* data = nullptr;
    Py_ssize_t size = 0;
    // A null `bytes` here means the encoding failed.
    if (!bytes || PyBytes_AsStringAndSize(bytes.get(), &data, &size) != 0) return false;
    out.assign(data, static_cast<std::size_t>(size));
    return true;
}

namespace {

// An attribute outside the long long range fails with OverflowError.
bool range_attribute(PyObject* range, const char* name, long long& out) {
    PyRef value = PyRef::steal(PyObject_GetAttrString(range, name));
    if (!value) return false;
    out = PyLong_AsLongLong(value.get());
    return !(out == -1 && PyErr_Occurred());
}

}  // namespace

bool Converter::range_ids(PyObject* range, std::vector<std::uint64_t>& out) const {
    long long start = 0, step = 0;
    const Py_ssize_t length = PyObject_Size(range);
    if (length < 0 || !range_attribute(range, "start", start) || !range_attribute(range, "step", step)) return fail();
    if (length == 0) return true;
    // A range runs one way: its ends are its least and greatest ids.
    const long long last = start + (length - 1) * step;
    // The lesser end is turned back into an int and passed through u64. That way the prefixed
    // error matches what reading that element one by one would raise. The result is false either
    // way.
    if (start < 0 || last < 0) {
        PyRef negative = PyRef::steal(PyLong_FromLongLong(std::min(start, last)));
        std::uint64_t ignored = 0;
        if (negative) u64(negative.get(), ignored);
        return false;
    }
    out.reserve(out.size() + static_cast<std::size_t>(length));
    for (Py_ssize_t i = 0; i < length; ++i) out.push_back(static_cast<std::uint64_t>(start + i * step));
    return true;
}

bool Converter::id_list(PyObject* object, std::vector<std::uint64_t>& out) const {
    // Exact lists and tuples skip the buffer probe, since they never hold a buffer.
    if (PyList_CheckExact(object) || PyTuple_CheckExact(object)) return list(object, out, as_u64);
    // The matrix path returns ranges: read without an int per id.
    if (Py_TYPE(object) == &PyRange_Type) return range_ids(object, out);
    buffer::Shape shape;
    switch (buffer::append_ids(*this, object, 1, out, shape)) {
        case buffer::Read::Appended: return true;
        case buffer::Read::Failed: return false;
        case buffer::Read::NotApplicable: break;
    }
    return list(object, out, as_u64);
}

bool Converter::character_list(PyObject* object, std::vector<char32_t>& out) const {
    // A numpy 'U1' array is copied whole. Otherwise the memo lets repeated str objects skip
    // conversion.
    switch (buffer::append_code_points(object, out)) {
        case buffer::Read::Appended: return true;
        case buffer::Read::Failed: return false;
        case buffer::Read::NotApplicable: break;
    }
    CharacterMemo memo;
    return list(object, out, [&](const Converter& c, PyObject* o, char32_t& v) { return memo.read(c, o, v); });
}

bool Converter::check_sequence(PyObject* object) const {
    // A str is refused even though it is a sequence, since iterating it would yield its
    // characters. Both refusals pass through fail() and so get the prefix.
    if (PyUnicode_Check(object)) {
        PyErr_SetString(PyExc_TypeError, "a str cannot be converted into a list");
        return fail();
    }
    if (!PySequence_Check(object)) {
        PyErr_SetString(PyExc_TypeError, cast_error_message(object, "Sequence").c_str());
        return fail();
    }
    return true;
}

std::size_t Converter::length_hint(PyObject* object) {
    Py_ssize_t size = 0;
    if (PyList_CheckExact(object)) size = PyList_Size(object);
    if (PyTuple_CheckExact(object)) size = PyTuple_Size(object);
    // For example, a tuple of 3 gives 3; any other type gives 0.
    return size > 0 ? static_cast<std::size_t>(size) : 0;
}

}  // namespace velarix
