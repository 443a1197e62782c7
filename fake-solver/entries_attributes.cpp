// Model and element attributes: getters serve what the test set; setters
// check names and indices and store nothing.
#include "call.h"

using namespace fake;

namespace {

// Shared range check for the indexed reads and writes; the first failure wins, in this order: the
// call's own check, a null name, then the index range. The sum first + len is taken in long long,
// so a large int first cannot overflow. For example, with a bound of 4, first 3 and len 2 gives 5
// > 4 and fails with kIndexOutOfRange, while first 4 and len 0 passes. The model is dereferenced
// only once the earlier checks have passed.
int check_range(Call& c, GRBmodel* m, const char* attrname, int first, long long len) {
    int code = c.check();
    if (!code && !attrname) code = kNullArgument;
    if (!code && (first < 0 || first + len > element_bound(*m, attrname))) code = kIndexOutOfRange;
    return code;
}

}  // namespace

// The value is served from the int table that fake_set_int_attr fills. A null name is refused
// before the lookup; the fallback name only keeps the key expression valid, because the code is
// already kNullArgument by then.
int GRBgetintattr(GRBmodel* model, const char* attrname, int* valueP) {
    Call c(k_GRBgetintattr);
    c.model("model", model);
    c.f("attrname", attrname).preset(valueP);
    int code = c.check();
    if (!code && !attrname) code = kNullArgument;
    return serve(c, code, c.s().attrs.ints, attrname ? attrname : "", valueP);
}

// Records the call and returns the check's verdict without storing newvalue, so a later
// GRBgetintattr still reads what the test set.
int GRBsetintattr(GRBmodel* model, const char* attrname, int newvalue) {
    Call c(k_GRBsetintattr);
    c.model("model", model);
    c.f("attrname", attrname).f("newvalue", newvalue);
    return c.done(c.check());
}

int GRBgetdblattr(GRBmodel* model, const char* attrname, double* valueP) {
    Call c(k_GRBgetdblattr);
    c.model("model", model);
    c.f("attrname", attrname).preset(valueP);
    int code = c.check();
    if (!code && !attrname) code = kNullArgument;
    return serve(c, code, c.s().attrs.dbls, attrname ? attrname : "", valueP);
}

int GRBsetdblattr(GRBmodel* model, const char* attrname, double newvalue) {
    Call c(k_GRBsetdblattr);
    c.model("model", model);
    c.f("attrname", attrname).f("newvalue", newvalue);
    return c.done(c.check());
}

// Fills the elements the test set with fake_set_dbl_attr_element; leaves the others.
int GRBgetdblattrarray(GRBmodel* model, const char* attrname, int first, int len, double* values) {
    Call c(k_GRBgetdblattrarray);
    GRBmodel* m = c.model("model", model);
    c.f("attrname", attrname).f("first", first).f("len", len);
    int code = c.check();
    // A zero len is accepted with a null values array; only a positive len needs one.
    if (!code && (!attrname || (len > 0 && !values))) code = kNullArgument;
    if (!code && len < 0) code = kInvalidArgument;
    if (!code) code = check_range(c, m, attrname, first, len);
    // Each element is looked up by the name exactly as passed plus its absolute index: first 2 and
    // len 3 look up indices 2, 3 and 4. Elements the test never set keep the caller's contents.
    for (int i = 0; !code && i < len; ++i) {
        auto it = c.s().attrs.elements.find({attrname, first + i});
        if (it != c.s().attrs.elements.end()) values[i] = it->second;
    }
    return c.done(code);
}

int GRBsetdblattrarray(GRBmodel* model, const char* attrname, int first, int len, double* newvalues) {
    Call c(k_GRBsetdblattrarray);
    GRBmodel* m = c.model("model", model);
    c.f("attrname", attrname).f("first", first).f("len", len).arr("newvalues", newvalues, len);
    int code = c.check();
    if (!code && (!attrname || (len > 0 && !newvalues))) code = kNullArgument;
    if (!code && len < 0) code = kInvalidArgument;
    if (!code) code = check_range(c, m, attrname, first, len);
    return c.done(code);
}

// attrname is only recorded here, not checked for null; a null valueP fails once the call's check
// passes.
int GRBgetstrattr(GRBmodel* model, const char* attrname, char** valueP) {
    Call c(k_GRBgetstrattr);
    c.model("model", model);
    c.f("attrname", attrname);
    int code = c.check();
    if (!code && !valueP) code = kNullArgument;
    static char empty[] = "";
    // The buffer is one shared static array, so every successful call hands back the same pointer.
    if (!code) *valueP = empty;  // string attributes are always ""
    return c.done(code);
}

int GRBsetstrattr(GRBmodel* model, const char* attrname, const char* newvalue) {
    Call c(k_GRBsetstrattr);
    c.model("model", model);
    c.f("attrname", attrname).f("newvalue", newvalue);
    return c.done(c.check());
}

int GRBgetdblattrelement(GRBmodel* model, const char* attrname, int element, double* valueP) {
    Call c(k_GRBgetdblattrelement);
    GRBmodel* m = c.model("model", model);
    c.f("attrname", attrname).f("element", element).preset(valueP);
    // A single element goes through check_range with length 1, so it must be below the attribute's
    // element bound.
    int code = check_range(c, m, attrname, element, 1);
    return serve(c, code, c.s().attrs.elements, std::pair<std::string, int>(attrname ? attrname : "", element),
                 valueP);
}

// The real library refuses an element past the model's end with 10006.
int GRBsetdblattrelement(GRBmodel* model, const char* attrname, int element, double newvalue) {
    // Nothing is stored; only the handle, name and range are checked.
    Call c(k_GRBsetdblattrelement);
    GRBmodel* m = c.model("model", model);
    c.f("attrname", attrname).f("element", element).f("newvalue", newvalue);
    return c.done(check_range(c, m, attrname, element, 1));
}
