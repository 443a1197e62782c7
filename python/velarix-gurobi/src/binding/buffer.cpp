// Why a memoryview: the module is built for the 3.9 stable ABI, where the
// buffer protocol's C functions (PyObject_GetBuffer and Py_buffer) are not
// offered; they joined the limited API in 3.11. Choosing them at run time on
// newer interpreters would mean symbols outside the ABI the wheel claims. A
// memoryview reaches the same buffer through calls that 3.9 offers: its
// attributes say the layout, and slice assignment from a byte cast of it into
// a memoryview over our own array (PyMemoryView_FromMemory) is one memcpy
// made by the interpreter. So the data is copied once, straight into the
// vector handed on, and the cost per call is a few attribute lookups.
#include "buffer.h"

#include <bit>
#include <cstring>
#include <optional>
#include <string>

#include "convert.h"
#include "py_ref.h"

namespace velarix::buffer {
namespace {

// PyBUF_READ and PyBUF_WRITE: fixed values of the stable ABI that the 3.9 limited headers do not spell.
constexpr int readable_memory = 0x100;
constexpr int writable_memory = 0x200;

// A format string without its byte-order mark, or "" when it is not the
// machine's own order.
std::string native_format(std::string format) {
    if (!format.empty()) {
        const char order = format.front();
        const bool native = order == '@' || order == '=' ||
                            (order == '<' && std::endian::native == std::endian::little) ||
                            ((order == '>' || order == '!') && std::endian::native == std::endian::big);
        if (native) format.erase(0, 1);
        else if (order == '<' || order == '>' || order == '!') return {};
    }
    return format;
}

bool size_attribute(PyObject* view, const char* name, Py_ssize_t& out) {
    PyRef value = PyRef::steal(PyObject_GetAttrString(view, name));
    if (!value) return false;
    out = PyLong_AsSsize_t(value.get());
    return !(out == -1 && PyErr_Occurred());
}

// A view of the object's buffer when it has the wanted layout.
struct Layout {
    PyRef view;
    std::string format;
    std::size_t itemsize = 0;
    std::size_t count = 0;
    Shape shape;
};

// Null `view` with no exception: not a buffer of that layout. Null `view`
// with an exception: failed.
Layout inspect(PyObject* object, int dimensions) {
    Layout layout;
    if (PyList_CheckExact(object) || PyTuple_CheckExact(object) || PyUnicode_Check(object)) return layout;
    PyRef view = PyRef::steal(PyMemoryView_FromObject(object));
    if (!view) {
        // Whatever refuses to export a buffer is read element by element, and
        // raises there what it raised before; interrupts still propagate.
        if (PyErr_ExceptionMatches(PyExc_Exception)) PyErr_Clear();
        return layout;
    }
    PyRef contiguous = PyRef::steal(PyObject_GetAttrString(view.get(), "c_contiguous"));
    PyRef format = PyRef::steal(PyObject_GetAttrString(view.get(), "format"));
    PyRef shape = PyRef::steal(PyObject_GetAttrString(view.get(), "shape"));
    Py_ssize_t ndim = 0, itemsize = 0;
    if (!contiguous || !format || !shape || !size_attribute(view.get(), "ndim", ndim) ||
        !size_attribute(view.get(), "itemsize", itemsize))
        return layout;
    const int is_contiguous = PyObject_IsTrue(contiguous.get());
    if (is_contiguous < 0) return layout;
    std::string text;
    if (!is_contiguous || ndim != dimensions || !PyTuple_Check(shape.get()) || !raw::text(format.get(), text))
        return layout;

    Py_ssize_t extents[2] = {0, 1};
    for (Py_ssize_t d = 0; d < ndim; ++d) {
        extents[d] = PyLong_AsSsize_t(PyTuple_GetItem(shape.get(), d));
        if (extents[d] < 0) return layout;  // an error is set
    }
    layout.format = native_format(std::move(text));
    layout.itemsize = static_cast<std::size_t>(itemsize);
    layout.shape = {static_cast<std::size_t>(extents[0]), static_cast<std::size_t>(extents[1])};
    layout.count = layout.shape.rows * layout.shape.columns;
    layout.view = std::move(view);
    return layout;
}

// Copies between the whole buffer of `view` and `bytes` bytes of our
// `memory`: into the memory, or out of it into the buffer when `into_view`.
bool copy_bytes(PyObject* view, void* memory, std::size_t bytes, bool into_view = false) {
    if (bytes == 0) return true;
    PyRef flat = PyRef::steal(PyObject_CallMethod(view, "cast", "s", "B"));
    if (!flat) return false;
    PyRef ours = PyRef::steal(PyMemoryView_FromMemory(static_cast<char*>(memory), static_cast<Py_ssize_t>(bytes),
                                                      into_view ? readable_memory : writable_memory));
    PyRef everything = PyRef::steal(PySlice_New(nullptr, nullptr, nullptr));
    if (!ours || !everything) return false;
    if (into_view) return PyObject_SetItem(flat.get(), everything.get(), ours.get()) == 0;
    return PyObject_SetItem(ours.get(), everything.get(), flat.get()) == 0;
}

bool integer_ids(const Layout& layout) {
    const bool integer = layout.format == "i" || layout.format == "l" || layout.format == "q";
    return integer && (layout.itemsize == 4 || layout.itemsize == 8);
}

// Raises exactly what the same negative id raises when read as an int.
void raise_for_id(const Converter& converter, std::int64_t id) {
    PyRef number = PyRef::steal(PyLong_FromLongLong(id));
    std::uint64_t ignored = 0;
    if (number) converter.u64(number.get(), ignored);
}

Read failed_after(std::vector<std::uint64_t>& ids, std::size_t size) {
    ids.resize(size);
    return Read::Failed;
}

}  // namespace

Read append_reals(PyObject* object, int dimensions, std::vector<double>& out, Shape& shape) {
    Layout layout = inspect(object, dimensions);
    if (!layout.view) return PyErr_Occurred() ? Read::Failed : Read::NotApplicable;
    if (layout.format != "d" || layout.itemsize != sizeof(double)) return Read::NotApplicable;
    const std::size_t size = out.size();
    out.resize(size + layout.count);
    if (!copy_bytes(layout.view.get(), out.data() + size, layout.count * sizeof(double))) {
        out.resize(size);
        return Read::Failed;
    }
    shape = layout.shape;
    return Read::Appended;
}

Read append_ids(const Converter& converter, PyObject* object, int dimensions, std::vector<std::uint64_t>& out,
                Shape& shape) {
    Layout layout = inspect(object, dimensions);
    if (!layout.view) return PyErr_Occurred() ? Read::Failed : Read::NotApplicable;
    if (!integer_ids(layout)) return Read::NotApplicable;

    const std::size_t size = out.size();
    out.resize(size + layout.count);
    std::uint64_t* ids = out.data() + size;
    if (!copy_bytes(layout.view.get(), ids, layout.count * layout.itemsize)) return failed_after(out, size);
    if (layout.itemsize == 4) {
        // The 4-byte ids fill the first half of their room; widening from the
        // back never overwrites one not yet read.
        const auto* bytes = reinterpret_cast<const unsigned char*>(ids);
        for (std::size_t i = layout.count; i-- > 0;) {
            std::int32_t value = 0;
            std::memcpy(&value, bytes + i * sizeof value, sizeof value);
            ids[i] = static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
        }
    }
    for (std::size_t i = 0; i < layout.count; ++i) {
        if (static_cast<std::int64_t>(ids[i]) >= 0) continue;
        raise_for_id(converter, static_cast<std::int64_t>(ids[i]));
        return failed_after(out, size);
    }
    shape = layout.shape;
    return Read::Appended;
}

Read append_columns(const Converter& converter, PyObject* object, int dimensions, std::uint64_t limit,
                    std::vector<int>& out, std::optional<std::uint64_t>& past_limit, Shape& shape) {
    Layout layout = inspect(object, dimensions);
    if (!layout.view) return PyErr_Occurred() ? Read::Failed : Read::NotApplicable;
    if (!integer_ids(layout)) return Read::NotApplicable;

    const std::size_t size = out.size();
    const auto undo = [&] {
        out.resize(size);
        return Read::Failed;
    };
    out.resize(size + layout.count);
    int* columns = out.data() + size;
    // 4-byte ids land in place; wider ones pass through a copy of their own.
    std::vector<std::int64_t> wide;
    if (layout.itemsize == sizeof(int)) {
        if (!copy_bytes(layout.view.get(), columns, layout.count * sizeof(int))) return undo();
    } else {
        wide.resize(layout.count);
        if (!copy_bytes(layout.view.get(), wide.data(), layout.count * sizeof(std::int64_t))) return undo();
    }
    for (std::size_t i = 0; i < layout.count; ++i) {
        const std::int64_t id = wide.empty() ? columns[i] : wide[i];
        if (id < 0) {
            raise_for_id(converter, id);
            return undo();
        }
        if (static_cast<std::uint64_t>(id) < limit) {
            columns[i] = static_cast<int>(id);
            continue;
        }
        if (!past_limit) past_limit = static_cast<std::uint64_t>(id);
        columns[i] = 0;
    }
    shape = layout.shape;
    return Read::Appended;
}

Read append_code_points(PyObject* object, std::vector<char32_t>& out) {
    Layout layout = inspect(object, 1);
    if (!layout.view) return PyErr_Occurred() ? Read::Failed : Read::NotApplicable;
    const bool one_character = layout.format == "w" || layout.format == "1w";
    if (!one_character || layout.itemsize != sizeof(char32_t)) return Read::NotApplicable;
    const std::size_t size = out.size();
    out.resize(size + layout.count);
    if (!copy_bytes(layout.view.get(), out.data() + size, layout.count * sizeof(char32_t))) {
        out.resize(size);
        return Read::Failed;
    }
    for (std::size_t i = size; i < out.size(); ++i) {
        if (out[i] != 0) continue;
        // The array's empty string: read as a character, it is not one.
        out.resize(size);
        PyErr_SetString(PyExc_ValueError, "expected a string of length 1");
        return Read::Failed;
    }
    return Read::Appended;
}

std::optional<RealsOut> RealsOut::open(PyObject* object) {
    Layout layout = inspect(object, 1);
    if (layout.view && layout.format == "d" && layout.itemsize == sizeof(double)) {
        PyRef readonly = PyRef::steal(PyObject_GetAttrString(layout.view.get(), "readonly"));
        if (!readonly) return std::nullopt;
        const int refused = PyObject_IsTrue(readonly.get());
        if (refused < 0) return std::nullopt;
        if (refused == 0) return RealsOut(std::move(layout.view), layout.count);
    }
    if (PyErr_Occurred()) return std::nullopt;
    PyErr_SetString(PyExc_TypeError, (cast_error_message(object, "writable one-dimensional float64 array")).c_str());
    return std::nullopt;
}

bool RealsOut::fill(const std::vector<double>& values) const {
    // Read only: the memoryview made over it for the copy is a read-only one.
    return copy_bytes(view_.get(), const_cast<double*>(values.data()), values.size() * sizeof(double), true);
}

}  // namespace velarix::buffer
