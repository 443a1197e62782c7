// Changes to a built model: attribute lists, coefficients, deletions.
//
// Checked as the reads are (attribute, type, indices); values set here are
// what the reads then give. Deletions count until the next GRBupdatemodel,
// which takes them off the model's size, as the real library applies them.
#include <string>
#include <type_traits>

#include "attribute_table.h"
#include "call.h"

using namespace fake;

namespace {

template <class T, class Conv = Same>
int set_elements(Entry e, GRBmodel* model, const char* attrname, int datatype, int len, int* ind, T* values,
                 Conv conv = {}) {
    // Shared by the three list setters. The name is looked up before the null test because
    // find_attr returns null for a null name.
    Call c(e);
    GRBmodel* m = c.model("model", model);
    c.f("attrname", attrname).f("len", len).arr("ind", ind, len).arr("newvalues", values, len, conv);
    int code = c.check();
    const AttrDef* a = find_attr(attrname);
    if (!code && (!attrname || (len > 0 && (!ind || !values)))) code = kNullArgument;
    if (!code && !a) code = kUnknownAttribute;
    // The requested datatype must match the table's entry, and model-wide attributes (attrtype 0)
    // are refused.
    if (!code && (a->datatype != datatype || a->attrtype == 0 || len < 0)) code = kInvalidArgument;
    // The bound is computed only when no failure occurred, since a may be null otherwise.
    // Attributes with attrtype 2 are bounded by rows, all others by cols.
    const long long bound = code ? 0 : (a->attrtype == 2 ? m->rows : m->cols);
    for (int i = 0; !code && i < len; ++i)
        if (ind[i] < 0 || ind[i] >= bound) code = kIndexOutOfRange;
    if constexpr (!std::is_same_v<T, char*>) {
        // Values are keyed by the table's spelling a->name, whatever case the caller used, which
        // is the key the bulk reads look up. A char is stored as its numeric code; string values
        // are checked but never stored.
        for (int i = 0; !code && i < len; ++i) c.s().attrs.elements[{a->name, ind[i]}] = static_cast<double>(values[i]);
    }
    // failed records the entry point and code so that GRBgeterrormsg can report them.
    return c.done(failed(e, code));
}

// Deletions are only counted. With cols 5, deleting {1, 4} sets cols_deleted to 2, and cols stays
// 5 until GRBupdatemodel makes it 3.
int delete_elements(Entry e, GRBmodel* model, int numdel, int* ind, bool columns) {
    Call c(e);
    GRBmodel* m = c.model("model", model);
    c.f("numdel", numdel).arr("ind", ind, numdel);
    int code = c.check();
    // Here a null ind with a positive count is kInvalidArgument, not kNullArgument.
    if (!code && (numdel < 0 || (numdel > 0 && !ind))) code = kInvalidArgument;
    const long long bound = code ? 0 : (columns ? m->cols : m->rows);
    for (int i = 0; !code && i < numdel; ++i)
        if (ind[i] < 0 || ind[i] >= bound) code = kIndexOutOfRange;
    if (!code) (columns ? m->cols_deleted : m->rows_deleted) += numdel;
    return c.done(failed(e, code));
}

}  // namespace

int GRBsetdblattrlist(GRBmodel* model, const char* attrname, int len, int* ind, double* newvalues) {
    return set_elements(k_GRBsetdblattrlist, model, attrname, 2, len, ind, newvalues);
}
int GRBsetcharattrlist(GRBmodel* model, const char* attrname, int len, int* ind, char* newvalues) {
    return set_elements(k_GRBsetcharattrlist, model, attrname, 0, len, ind, newvalues, as_chr);
}
int GRBsetstrattrlist(GRBmodel* model, const char* attrname, int len, int* ind, char** newvalues) {
    return set_elements(k_GRBsetstrattrlist, model, attrname, 3, len, ind, newvalues);
}

// Each pair must name an existing row and column; no coefficient is stored.
int GRBchgcoeffs(GRBmodel* model, int cnt, int* cind, int* vind, double* val) {
    Call c(k_GRBchgcoeffs);
    GRBmodel* m = c.model("model", model);
    c.f("cnt", cnt).arr("cind", cind, cnt).arr("vind", vind, cnt).arr("val", val, cnt);
    int code = c.check();
    if (!code && (cnt < 0 || (cnt > 0 && (!cind || !vind || !val)))) code = kInvalidArgument;
    for (int i = 0; !code && i < cnt; ++i)
        if (cind[i] < 0 || cind[i] >= m->rows || vind[i] < 0 || vind[i] >= m->cols) code = kIndexOutOfRange;
    return c.done(failed(k_GRBchgcoeffs, code));
}

int GRBdelvars(GRBmodel* model, int numdel, int* ind) {
    return delete_elements(k_GRBdelvars, model, numdel, ind, true);
}
int GRBdelconstrs(GRBmodel* model, int numdel, int* ind) {
    return delete_elements(k_GRBdelconstrs, model, numdel, ind, false);
}
