// Model.terminate, close, __enter__ and __exit__.
#include "messages.h"
#include "model_methods.h"
#include "model_object.h"

namespace velarix {

using namespace orbel::gurobi;

PyObject* terminate(GurobiModel& model, const Arguments<0>&) {
    if (!model.can_terminate()) return raise_operation_error(MissingEntryPoint{"GRBterminate"}, {}, "cannot terminate: ");
    model.terminate();
    Py_RETURN_NONE;
}

PyObject* close(PyObject* self, const Arguments<0>&) {
    // Frees the solver model, then releases the library share (which unloads
    // the library when it was the last).
    model_object(self).model.reset();
    Py_RETURN_NONE;
}

PyObject* enter(PyObject* self, const Arguments<0>&) {
    if (!model_object(self).model) return raise_closed();
    return PyRef::borrow(self).release();
}

PyObject* exit(PyObject* self, const Arguments<3>&) {
    model_object(self).model.reset();
    Py_RETURN_NONE;
}

}  // namespace velarix
