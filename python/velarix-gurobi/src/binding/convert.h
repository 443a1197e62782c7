// Converting Python arguments to C++ values. Every converter returns false
// with a Python exception set; a TypeError is re-raised behind the prefix
// "argument '<name>': " and keeps its cause, other exception types pass as
// the interpreter raised them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "buffer.h"
#include "py_ref.h"
#include "python.h"

namespace velarix {

// Python objects behind the converters; each one sets an unprefixed error.
namespace raw {
bool text(PyObject* object, std::string& out);
bool character(PyObject* object, char32_t& out);
bool i32(PyObject* object, std::int32_t& out);
// A file system path: str, bytes or os.PathLike, as the file system's bytes.
bool path(PyObject* object, std::string& out);
// u64 for anything but an exact int: through the object's __index__.
bool u64_of_index(PyObject* object, std::uint64_t& out);

// Inline, as the list loops call them once per element.
inline bool u64(PyObject* object, std::uint64_t& out) {
    if (!PyLong_CheckExact(object)) return u64_of_index(object, out);
    const unsigned long long value = PyLong_AsUnsignedLongLong(object);
    if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return false;
    out = value;
    return true;
}
inline bool f64(PyObject* object, double& out) {
    const double value = PyFloat_AsDouble(object);
    if (value == -1.0 && PyErr_Occurred()) return false;
    out = value;
    return true;
}
}  // namespace raw

// A new list of the ints first, first + 1, ..., first + count - 1 (identifiers
// or indices), or null with an exception set.
PyObject* index_list(std::uint64_t first, std::uint64_t count);

// A range of the same ints: nothing per element.
PyObject* index_range(std::uint64_t first, std::uint64_t count);

// Replaces a pending TypeError with its prefixed twin; always false.
bool prefix_type_error(const char* argument);
// The same for a pending exception of type `kind`.
bool prefix_error(const char* argument, PyObject* kind);

// "'<qualified type name>' object cannot be cast as '<target>'"
std::string cast_error_message(PyObject* object, const char* target);

// One argument's conversions, named for the prefix of their errors.
class Converter {
public:
    explicit Converter(const char* argument) noexcept : argument_(argument) {}

    bool text(PyObject* object, std::string& out) const { return raw::text(object, out) || fail(); }
    bool character(PyObject* object, char32_t& out) const { return raw::character(object, out) || fail(); }
    bool u64(PyObject* object, std::uint64_t& out) const { return raw::u64(object, out) || fail(); }
    bool i32(PyObject* object, std::int32_t& out) const { return raw::i32(object, out) || fail(); }
    bool f64(PyObject* object, double& out) const { return raw::f64(object, out) || fail(); }
    bool path(PyObject* object, std::string& out) const { return raw::path(object, out) || fail(); }

    // Absent (null or None) leaves `out` empty.
    template <class T, class Convert>
    bool optional(PyObject* object, std::optional<T>& out, Convert convert) const {
        if (object == nullptr || object == Py_None) return true;
        T value{};
        if (!convert(*this, object, value)) return false;
        out = std::move(value);
        return true;
    }

    // A sequence other than str, each element converted in iteration order.
    template <class T, class Convert>
    bool list(PyObject* object, std::vector<T>& out, Convert convert) const {
        // `out` may collect many short lists (a batch's rows): growing it to the
        // exact size each time would copy it once per list, so grow it at least
        // geometrically.
        const std::size_t wanted = out.size() + length_hint(object);
        if (wanted > out.capacity()) out.reserve(std::max(wanted, 2 * out.capacity()));
        return for_each_element(object, [&](PyObject* element) {
            T value{};
            if (!convert(*this, element, value)) return false;
            out.push_back(std::move(value));
            return true;
        });
    }

    // As list(), but a contiguous buffer of ids ('i', 'l' or 'q') or of reals
    // ('d') is copied whole, and a range computed, with no Python object per element.
    bool id_list(PyObject* object, std::vector<std::uint64_t>& out) const;
    bool real_list(PyObject* object, std::vector<double>& out) const {
        return real_list(object, out, [](std::size_t, double) { return true; });
    }
    // Each value also goes through `check(position in this list, value)` as it
    // is read, which returns false with an exception set to stop there.
    template <class Check>
    bool real_list(PyObject* object, std::vector<double>& out, Check check) const;
    // One-character strs: a buffer of them (numpy 'U1') whole, else element by element.
    bool character_list(PyObject* object, std::vector<char32_t>& out) const;

    template <class T, class Convert>
    bool optional_list(PyObject* object, std::optional<std::vector<T>>& out, Convert convert) const {
        if (object == nullptr || object == Py_None) return true;
        return list(object, out.emplace(), convert);
    }

    // Visits each element of a sequence (not a str); reserves nothing itself.
    template <class Visit>
    bool for_each_element(PyObject* object, Visit&& visit) const;

    // The length of a list or tuple, else 0: another sequence's __len__ may
    // say anything, and a reservation must not trust it.
    static std::size_t length_hint(PyObject* object);

    const char* argument() const noexcept { return argument_; }

private:
    bool fail() const { return prefix_type_error(argument_); }
    bool range_ids(PyObject* range, std::vector<std::uint64_t>& out) const;
    bool check_sequence(PyObject* object) const;

    const char* argument_;
};

// One-character strings read with the last few remembered: a list of them
// mostly repeats a few shared objects (senses, variable types), and a str
// never changes. Only exact str objects are remembered, and held, so that no
// other object can take the address and releasing one runs no Python code.
class CharacterMemo {
public:
    bool read(const Converter& converter, PyObject* object, char32_t& out) {
        for (const Entry& entry : entries_) {
            if (entry.object.get() == object) {
                out = entry.code;
                return true;
            }
        }
        char32_t code = 0;
        if (!converter.character(object, code)) return false;
        if (PyUnicode_CheckExact(object)) {
            entries_[next_] = {PyRef::borrow(object), code};
            next_ = (next_ + 1) % entries_.size();
        }
        out = code;
        return true;
    }

private:
    struct Entry {
        PyRef object;
        char32_t code = 0;
    };
    std::array<Entry, 4> entries_;
    std::size_t next_ = 0;
};

// True for the exact types whose conversion runs no Python code, so that
// reading them cannot change the sequence they come from.
inline bool runs_no_python_code(PyObject* element) {
    return PyLong_CheckExact(element) || PyFloat_CheckExact(element) || PyUnicode_CheckExact(element);
}

template <class Check>
bool Converter::real_list(PyObject* object, std::vector<double>& out, Check check) const {
    const std::size_t first = out.size();
    if (!PyList_CheckExact(object) && !PyTuple_CheckExact(object)) {
        buffer::Shape shape;
        switch (buffer::append_reals(object, 1, out, shape)) {
            case buffer::Read::Appended:
                for (std::size_t i = first; i < out.size(); ++i) {
                    if (!check(i - first, out[i])) return false;
                }
                return true;
            case buffer::Read::Failed: return false;
            case buffer::Read::NotApplicable: break;
        }
    }
    return list(object, out, [&](const Converter& converter, PyObject* element, double& value) {
        return converter.f64(element, value) && check(out.size() - first, value);
    });
}

template <class Visit>
bool Converter::for_each_element(PyObject* object, Visit&& visit) const {
    // Lists and tuples are read by index (what their iterators do too).
    if (PyList_CheckExact(object)) {
        // A conversion hook may shrink or grow the list: elements that may run
        // one are held while they convert, and the length is read again after.
        Py_ssize_t size = PyList_Size(object);
        for (Py_ssize_t i = 0; i < size; ++i) {
            PyObject* element = PyList_GetItem(object, i);
            if (runs_no_python_code(element)) {
                if (!visit(element)) return false;
                continue;
            }
            PyRef held = PyRef::borrow(element);
            if (!visit(held.get())) return false;
            size = PyList_Size(object);
        }
        return true;
    }
    if (PyTuple_CheckExact(object)) {
        // Immutable, and it holds its elements for as long as the caller holds it.
        const Py_ssize_t size = PyTuple_Size(object);
        for (Py_ssize_t i = 0; i < size; ++i) {
            if (!visit(PyTuple_GetItem(object, i))) return false;
        }
        return true;
    }
    if (!check_sequence(object)) return false;
    PyRef iterator = PyRef::steal(PyObject_GetIter(object));
    if (!iterator) return fail();
    while (PyRef element = PyRef::steal(PyIter_Next(iterator.get()))) {
        if (!visit(element.get())) return false;
    }
    return PyErr_Occurred() == nullptr || fail();
}

}  // namespace velarix

namespace velarix {

// Element converters for Converter::list and Converter::optional.
inline constexpr auto as_text = [](const Converter& c, PyObject* o, std::string& v) { return c.text(o, v); };
inline constexpr auto as_character = [](const Converter& c, PyObject* o, char32_t& v) { return c.character(o, v); };
inline constexpr auto as_u64 = [](const Converter& c, PyObject* o, std::uint64_t& v) { return c.u64(o, v); };
inline constexpr auto as_f64 = [](const Converter& c, PyObject* o, double& v) { return c.f64(o, v); };
inline constexpr auto as_path = [](const Converter& c, PyObject* o, std::string& v) { return c.path(o, v); };

}  // namespace velarix
