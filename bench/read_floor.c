/* The read floor: the least a limited-API extension must do to take the
 * benchmark's lists. It reads every element into flat C arrays
 * (PyList_GetItem, PyLong_AsLongLong, PyFloat_AsDouble, PyUnicode_ReadChar),
 * checks nothing beyond the conversions' own errors, and hands nothing on.
 *
 *   read_variables(lbs, ubs, vtypes) -> count
 *   read_rows(fs_vars, fs_coeffs, fs_consts, senses, rhss) -> count of terms
 *
 * Built by bench/run.sh into build/bench/read-floor; never installed. */
#define Py_LIMITED_API 0x03090000
#include <Python.h>
#include <stdlib.h>

/* A growable flat array of one element type. */
typedef struct {
    /* Holds size elements of item bytes each; capacity is also counted in elements, not bytes. */
    char *data;
    size_t size, capacity, item;
} Flat;

/* Grows the buffer to at least wanted elements by doubling, starting from the current capacity or
   1024. For example, capacity 1024 and wanted 3000 go to 2048, then 4096. On failure it sets
   MemoryError and returns -1, and the old buffer stays owned by the Flat, so the caller still
   frees it. */
static int flat_reserve(Flat *flat, size_t wanted) {
    if (wanted <= flat->capacity) return 0;
    size_t capacity = flat->capacity ? flat->capacity : 1024;
    while (capacity < wanted) capacity *= 2;
    char *data = realloc(flat->data, capacity * flat->item);
    if (!data) {
        PyErr_NoMemory();
        return -1;
    }
    flat->data = data;
    flat->capacity = capacity;
    return 0;
}

/* Appends the list's elements after the ones already held, so calls across rows build one
   concatenated array. size advances only after every element converts, so a failed call leaves
   size where it was. */
static int read_doubles(PyObject *list, Flat *out) {
    Py_ssize_t length = PyList_Size(list);
    if (length < 0 || flat_reserve(out, out->size + (size_t)length) < 0) return -1;
    double *values = (double *)out->data + out->size;
    for (Py_ssize_t k = 0; k < length; ++k) {
        values[k] = PyFloat_AsDouble(PyList_GetItem(list, k));
        /* -1.0 is a legal value; it counts as failure only when an exception is pending. */
        if (values[k] == -1.0 && PyErr_Occurred()) return -1;
    }
    out->size += (size_t)length;
    return 0;
}

static int read_ints(PyObject *list, Flat *out) {
    Py_ssize_t length = PyList_Size(list);
    if (length < 0 || flat_reserve(out, out->size + (size_t)length) < 0) return -1;
    int *values = (int *)out->data + out->size;
    for (Py_ssize_t k = 0; k < length; ++k) {
        long long value = PyLong_AsLongLong(PyList_GetItem(list, k));
        if (value == -1 && PyErr_Occurred()) return -1;
        values[k] = (int)value;
    }
    out->size += (size_t)length;
    return 0;
}

static int read_chars(PyObject *list, Flat *out) {
    Py_ssize_t length = PyList_Size(list);
    if (length < 0 || flat_reserve(out, out->size + (size_t)length) < 0) return -1;
    char *values = out->data + out->size;
    for (Py_ssize_t k = 0; k < length; ++k) {
        /* Reads the first character of each string only, keeping its low byte. */
        Py_UCS4 value = PyUnicode_ReadChar(PyList_GetItem(list, k), 0);
        if (value == (Py_UCS4)-1 && PyErr_Occurred()) return -1;
        values[k] = (char)value;
    }
    out->size += (size_t)length;
    return 0;
}

static PyObject *read_variables(PyObject *self, PyObject *args) {
    (void)self;
    PyObject *lbs, *ubs, *vtypes;
    if (!PyArg_ParseTuple(args, "O!O!O!", &PyList_Type, &lbs, &PyList_Type, &ubs, &PyList_Type, &vtypes))
        return NULL;
    /* ub = lb copies the empty header, so ub starts with no buffer and double-sized items too. */
    Flat lb = {NULL, 0, 0, sizeof(double)}, ub = lb, vtype = {NULL, 0, 0, 1};
    /* The || short-circuits: after the first failure the later lists are not read. The buffers are
       freed either way. */
    int failed = read_doubles(lbs, &lb) || read_doubles(ubs, &ub) || read_chars(vtypes, &vtype);
    /* The count is the length of lbs; the other two lists are read but their lengths are not
       compared with it. */
    size_t count = lb.size;
    free(lb.data);
    free(ub.data);
    free(vtype.data);
    return failed ? NULL : PyLong_FromSize_t(count);
}

static PyObject *read_rows(PyObject *self, PyObject *args) {
    (void)self;
    PyObject *fs_vars, *fs_coeffs, *fs_consts, *senses, *rhss;
    if (!PyArg_ParseTuple(args, "O!O!O!O!O!", &PyList_Type, &fs_vars, &PyList_Type, &fs_coeffs, &PyList_Type,
                          &fs_consts, &PyList_Type, &senses, &PyList_Type, &rhss))
        return NULL;
    Flat index = {NULL, 0, 0, sizeof(int)}, value = {NULL, 0, 0, sizeof(double)};
    Flat constant = value, rhs = value, sense = {NULL, 0, 0, 1};
    /* The per-row loop below runs only if these three flat reads succeeded. */
    int failed = read_doubles(fs_consts, &constant) || read_chars(senses, &sense) || read_doubles(rhss, &rhs);
    Py_ssize_t rows = PyList_Size(fs_vars);
    /* fs_coeffs is indexed by the same row as fs_vars, and the number of rows comes from fs_vars
       alone. The loop stops at the first row that fails. */
    for (Py_ssize_t row = 0; !failed && row < rows; ++row) {
        failed = read_ints(PyList_GetItem(fs_vars, row), &index) ||
                 read_doubles(PyList_GetItem(fs_coeffs, row), &value);
    }
    /* index grows across all rows, so this is the total number of terms in the batch. */
    size_t terms = index.size;
    free(index.data);
    free(value.data);
    free(constant.data);
    free(rhs.data);
    free(sense.data);
    return failed ? NULL : PyLong_FromSize_t(terms);
}

static PyMethodDef methods[] = {
    {"read_variables", read_variables, METH_VARARGS, "Read lbs, ubs and vtypes into flat arrays."},
    {"read_rows", read_rows, METH_VARARGS, "Read a batch of rows into flat arrays."},
    {NULL, NULL, 0, NULL},
};

/* An m_size of -1 means the module keeps no per-module state. */
static struct PyModuleDef module = {PyModuleDef_HEAD_INIT, "bench_read_floor", NULL, -1, methods,
                                    NULL, NULL, NULL, NULL};

PyMODINIT_FUNC PyInit_bench_read_floor(void) { return PyModule_Create(&module); }
