// Attributes: of the model, and of variables and constraints by range, by list
// and by element.
#include "entry_points/exports.h"
#include "entry_points/handles.h"

using namespace velarix::highs;

// Attributes.
int GRBgetintattr(GRBmodel* model, const char* attrname, int* valueP) {
    // on_model resolves the handle to its Model and runs the lambda; the name and the out-pointer
    // pass through untouched, so checking both rests with Model::get_int.
    return on_model(model, [&](Model& m) { return m.get_int(attrname, valueP); });
}
// The lambda captures newvalue by reference, and it has finished running before this call returns.
int GRBsetintattr(GRBmodel* model, const char* attrname, int newvalue) {
    return on_model(model, [&](Model& m) { return m.set_int(attrname, newvalue); });
}
int GRBgetdblattr(GRBmodel* model, const char* attrname, double* valueP) {
    return on_model(model, [&](Model& m) { return m.get_dbl(attrname, valueP); });
}
int GRBsetdblattr(GRBmodel* model, const char* attrname, double newvalue) {
    return on_model(model, [&](Model& m) { return m.set_dbl(attrname, newvalue); });
}
// A pointer is written through valueP rather than characters into caller storage, unlike
// GRBgetstrparam, which takes a plain char*.
int GRBgetstrattr(GRBmodel* model, const char* attrname, char** valueP) {
    return on_model(model, [&](Model& m) { return m.get_str(attrname, valueP); });
}
int GRBsetstrattr(GRBmodel* model, const char* attrname, const char* newvalue) {
    return on_model(model, [&](Model& m) { return m.set_str(attrname, newvalue); });
}

// Variable and constraint attributes: by range, by list and by element.
#define ENGINE_ATTRIBUTE_ACCESS(kind, type)                                                                        \
    int GRBget##kind##attrarray(GRBmodel* model, const char* attrname, int first, int len, type* values) {         \
        return on_model(model,                                                                                     \
                        [&](Model& m) { return m.get_values(attrname, Selection::range(first, len), values); });   \
    }                                                                                                              \
    int GRBget##kind##attrlist(GRBmodel* model, const char* attrname, int len, int* ind, type* values) {           \
        return on_model(model, [&](Model& m) { return m.get_values(attrname, Selection::list(len, ind), values); }); \
    }                                                                                                              \
    int GRBget##kind##attrelement(GRBmodel* model, const char* attrname, int index, type* valueP) {                 \
        return on_model(model, [&](Model& m) { return m.get_values(attrname, Selection::range(index, 1), valueP); }); \
    }                                                                                                              \
    int GRBset##kind##attrarray(GRBmodel* model, const char* attrname, int first, int len, type* values) {         \
        return on_model(model,                                                                                     \
                        [&](Model& m) { return m.set_values(attrname, Selection::range(first, len), values); });   \
    }                                                                                                              \
    int GRBset##kind##attrlist(GRBmodel* model, const char* attrname, int len, int* ind, type* values) {           \
        return on_model(model, [&](Model& m) { return m.set_values(attrname, Selection::list(len, ind), values); }); \
    }                                                                                                              \
    int GRBset##kind##attrelement(GRBmodel* model, const char* attrname, int index, element_type_##kind value) {  \
        return on_model(model, [&](Model& m) { return m.set_values(attrname, Selection::range(index, 1), &value); }); \
    }
namespace {
using element_type_int = int;
using element_type_dbl = double;
using element_type_char = char;
using element_type_str = const char*;
}  // namespace
// Each expansion defines six entry points for one value type. The range and list forms differ only
// in the Selection they build. The element forms are one-element ranges:
// GRBsetintattrelement(model, name, 3, 5) passes Selection::range(3, 1) and the address of its own
// copy of 5, so set_values reads exactly one value. Strings are written out separately below,
// because their char** arguments need casting.
ENGINE_ATTRIBUTE_ACCESS(int, int)
ENGINE_ATTRIBUTE_ACCESS(dbl, double)
ENGINE_ATTRIBUTE_ACCESS(char, char)
#undef ENGINE_ATTRIBUTE_ACCESS

// Strings: Gurobi's signatures hand out char*; the caller must not write through them.
int GRBgetstrattrarray(GRBmodel* model, const char* attrname, int first, int len, char** values) {
    // The cast lets get_values store const char* pointers into the caller's char* slots; the
    // caller's array is filled with pointers, and their targets stay owned by the model.
    return on_model(model, [&](Model& m) {
        return m.get_values(attrname, Selection::range(first, len), const_cast<const char**>(values));
    });
}
int GRBgetstrattrlist(GRBmodel* model, const char* attrname, int len, int* ind, char** values) {
    return on_model(model, [&](Model& m) {
        return m.get_values(attrname, Selection::list(len, ind), const_cast<const char**>(values));
    });
}
int GRBgetstrattrelement(GRBmodel* model, const char* attrname, int index, char** valueP) {
    return on_model(model, [&](Model& m) {
        return m.get_values(attrname, Selection::range(index, 1), const_cast<const char**>(valueP));
    });
}
// The setters only read the caller's array, so it is viewed as const char* const*. That conversion
// turns char** into a read-only view without letting anything be written back through it.
int GRBsetstrattrarray(GRBmodel* model, const char* attrname, int first, int len, char** values) {
    return on_model(model, [&](Model& m) {
        return m.set_values(attrname, Selection::range(first, len), const_cast<const char* const*>(values));
    });
}
int GRBsetstrattrlist(GRBmodel* model, const char* attrname, int len, int* ind, char** values) {
    return on_model(model, [&](Model& m) {
        return m.set_values(attrname, Selection::list(len, ind), const_cast<const char* const*>(values));
    });
}
// &value is a const char** to this function's own parameter, so the one-element range reads a
// pointer that stays valid for the whole call.
int GRBsetstrattrelement(GRBmodel* model, const char* attrname, int index, const char* value) {
    return on_model(model, [&](Model& m) { return m.set_values(attrname, Selection::range(index, 1), &value); });
}

// attribute_info is a free function given the Model, not a Model member, and it reports the three
// properties through the caller's pointers.
int GRBgetattrinfo(GRBmodel* model, const char* attrname, int* datatypeP, int* attrtypeP, int* settableP) {
    return on_model(model, [&](Model& m) { return attribute_info(m, attrname, datatypeP, attrtypeP, settableP); });
}

