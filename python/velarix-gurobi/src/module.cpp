// The velarix_gurobi module: exports the Model class and nothing else.
//
// Single-phase initialisation (PyModule_Create) on purpose: the Model class
// and the fatal exception class are process-wide values, so one module per
// process is all this can honestly offer. Multi-phase initialisation would
// promise sub-interpreters and reloads a fresh copy that this module cannot
// give, so a second initialisation is refused instead.
#include "binding/py_ref.h"
#include "binding/python.h"
#include "model_type.h"

namespace {

PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT,
    "velarix_gurobi",
    "Build linear and mixed-integer models and solve them with Gurobi.",
    // A size of 0 (not -1) makes the interpreter call the init function again
    // on a re-import, so that the second initialisation can be refused.
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

bool initialised = false;

}  // namespace

PyMODINIT_FUNC PyInit_velarix_gurobi() {
    using velarix::PyRef;
    if (initialised) {
        PyErr_SetString(PyExc_ImportError,
                        "velarix_gurobi may only be initialised once per interpreter process");
        return nullptr;
    }
    PyRef module = PyRef::steal(PyModule_Create(&module_definition));
    if (!module) return nullptr;
    PyObject* model = velarix::model_class();
    if (model == nullptr) return nullptr;
    Py_INCREF(model);
    if (PyModule_AddObject(module.get(), "Model", model) != 0) {
        Py_DECREF(model);
        return nullptr;
    }
    PyRef all = PyRef::steal(Py_BuildValue("[s]", "Model"));
    if (!all || PyModule_AddObject(module.get(), "__all__", all.get()) != 0) return nullptr;
    all.release();  // the module holds it now
    if (PyModule_AddStringConstant(module.get(), "__version__", VELARIX_VERSION) != 0) return nullptr;
    initialised = true;
    return module.release();
}
