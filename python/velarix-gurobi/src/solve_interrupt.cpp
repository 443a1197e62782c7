#include "solve_interrupt.h"

#include <atomic>
#include <cerrno>

#include "gurobi_model.h"
#include "binding/py_ref.h"
#include "binding/python.h"

namespace velarix {
namespace {

// The model whose solve a SIGINT stops. Only the main thread sets it, around
// one solve at a time, so one slot is enough.
std::atomic<const orbel::gurobi::GurobiModel*> solving{nullptr};
static_assert(std::atomic<const orbel::gurobi::GurobiModel*>::is_always_lock_free);

extern "C" void terminate_solve(int) {
    const int saved = errno;
    if (const auto* model = solving.load(std::memory_order_acquire)) model->terminate();
    errno = saved;
}

// Python delivers SIGINT to its main thread only; a solve in another thread is
// left alone, as is the handler of every other thread's work.
bool in_main_thread() {
    PyRef threading = PyRef::steal(PyImport_ImportModule("threading"));
    PyRef main = PyRef::steal(threading ? PyObject_CallMethod(threading.get(), "main_thread", nullptr) : nullptr);
    PyRef ident = PyRef::steal(main ? PyObject_GetAttrString(main.get(), "ident") : nullptr);
    if (!ident) {
        PyErr_Clear();
        return false;
    }
    const unsigned long main_ident = PyLong_AsUnsignedLong(ident.get());
    if (PyErr_Occurred()) {
        PyErr_Clear();
        return false;
    }
    return main_ident == PyThread_get_thread_ident();
}

}  // namespace

SolveInterrupt::SolveInterrupt(const orbel::gurobi::GurobiModel& model) {
    if (!model.can_terminate() || !in_main_thread()) return;
    struct sigaction current {};
    if (sigaction(SIGINT, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;

    solving.store(&model, std::memory_order_release);
    struct sigaction ours {};
    ours.sa_handler = terminate_solve;
    sigemptyset(&ours.sa_mask);
    ours.sa_flags = SA_ONSTACK;
    if (sigaction(SIGINT, &ours, &previous_) != 0) {
        solving.store(nullptr, std::memory_order_release);
        return;
    }
    installed_ = true;
}

SolveInterrupt::~SolveInterrupt() {
    if (!installed_) return;
    sigaction(SIGINT, &previous_, nullptr);
    solving.store(nullptr, std::memory_order_release);
}

}  // namespace velarix
