// Attribute reads in bulk, the infeasible subsystem, model files and the
// library's words for an error.
//
// Attributes are those of a small table (names matched without regard to
// case, as the real library matches them). Element values come from
// fake_set_dbl_attr_element, whatever the type (an int or char attribute
// takes the value's integer part): an attribute of which no element was set
// has no data (10005), and the elements not set read 0. Text attributes read
// "<attribute><index>". A failure's words (GRBgeterrormsg) name the entry
// point and the code.
#include <strings.h>  // strcasecmp

#include <cstdio>
#include <deque>
#include <string>
#include <type_traits>

#include "attribute_table.h"
#include "call.h"

using namespace fake;

namespace {

constexpr AttrDef kAttrs[] = {
    {"Status", 1, 0},     {"ObjVal", 2, 0},       {"ObjBound", 2, 0},  {"MIPGap", 2, 0},    {"Runtime", 2, 0},
    {"SolCount", 1, 0},   {"NodeCount", 2, 0},    {"IterCount", 2, 0}, {"BarIterCount", 1, 0},
    {"NumVars", 1, 0},    {"NumConstrs", 1, 0},   {"NumNZs", 1, 0},    {"NumIntVars", 1, 0},
    {"NumBinVars", 1, 0}, {"IsMIP", 1, 0},        {"ModelSense", 1, 0}, {"ObjCon", 2, 0},
    {"ModelName", 3, 0},  {"X", 2, 1},            {"RC", 2, 1},        {"LB", 2, 1},        {"UB", 2, 1},
    {"Obj", 2, 1},        {"VType", 0, 1},        {"VarName", 3, 1},   {"Start", 2, 1},     {"IISLB", 1, 1},
    {"IISUB", 1, 1},      {"Pi", 2, 2},           {"Slack", 2, 2},     {"RHS", 2, 2},       {"Sense", 0, 2},
    {"ConstrName", 3, 2}, {"IISConstr", 1, 2},    {"SOSType", 1, 3},
};

// What GRBgeterrormsg says: the last failure of the optional entry points.
// Guarded, as all state is, by the lock a Call holds.
std::string& last_error() {
    static std::string words;
    return words;
}

}  // namespace

const AttrDef* fake::find_attr(const char* name) {
    if (!name) return nullptr;
    for (const AttrDef& a : kAttrs)
        if (strcasecmp(a.name, name) == 0) return &a;
    return nullptr;
}

int fake::failed(Entry e, int code) {
    if (code) last_error() = std::string(kEntryNames[e]) + " failed with code " + std::to_string(code);
    return code;
}

namespace {

// The checks every bulk read makes, in the order the real library makes them;
// `count` elements at `first` or at `ind`.
int check_read(Call& c, GRBmodel* m, const char* attrname, int datatype, int first, int len, const int* ind,
               const void* values) {
    int code = c.check();
    const AttrDef* a = find_attr(attrname);
    if (!code && !attrname) code = kNullArgument;
    if (!code && !a) code = kUnknownAttribute;
    if (!code && (a->datatype != datatype || a->attrtype == 0)) code = kInvalidArgument;
    if (!code && (len < 0 || (len > 0 && !values))) code = kInvalidArgument;
    const long long bound = code ? 0 : (a->attrtype == 2 ? m->rows : m->cols);
    for (int i = 0; !code && i < len; ++i) {
        const long long index = ind ? ind[i] : static_cast<long long>(first) + i;
        if (index < 0 || index >= bound) code = kIndexOutOfRange;
    }
    if (!code && datatype != 3) {
        bool any = false;
        for (const auto& [key, value] : c.s().attrs.elements) any = any || strcasecmp(key.first.c_str(), a->name) == 0;
        if (!any) code = kDataNotAvailable;
    }
    return code;
}

// The value of element `index` of attribute `attrname` (a known one).
double element_value(State& s, const char* attrname, int index) {
    const char* name = find_attr(attrname)->name;
    auto it = s.attrs.elements.find({name, index});
    return it == s.attrs.elements.end() ? 0.0 : it->second;
}

// The texts handed out by the string reads: they stay valid until the next read.
std::deque<std::string>& text_store() {
    static std::deque<std::string> texts;
    return texts;
}

template <class T>
int read_elements(Entry e, GRBmodel* model, const char* attrname, int datatype, int first, int len, int* ind,
                  T* values) {
    Call c(e);
    GRBmodel* m = c.model("model", model);
    c.f("attrname", attrname).f("len", len);
    if (ind) c.arr("ind", ind, len);
    else c.f("first", first);
    int code = check_read(c, m, attrname, datatype, first, len, ind, values);
    if (!code && datatype == 3) text_store().clear();
    for (int i = 0; !code && i < len; ++i) {
        const int index = ind ? ind[i] : first + i;
        if constexpr (std::is_same_v<T, char*>) {
            text_store().push_back(find_attr(attrname)->name + std::to_string(index));
            values[i] = text_store().back().data();
        } else {
            values[i] = static_cast<T>(element_value(c.s(), attrname, index));
        }
    }
    return c.done(failed(e, code));
}

// Writes `text` to `path`; false when the file cannot be written.
bool write_text(const char* path, const std::string& text) {
    FILE* file = std::fopen(path, "w");
    if (!file) return false;
    const bool whole = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && whole;
}

}  // namespace

int GRBgetattrinfo(GRBmodel* model, const char* attrname, int* datatypeP, int* attrtypeP, int* settableP) {
    Call c(k_GRBgetattrinfo);
    c.model("model", model);
    c.f("attrname", attrname);
    int code = c.check();
    const AttrDef* a = find_attr(attrname);
    if (!code && !a) code = kUnknownAttribute;
    if (!code) {
        if (datatypeP) *datatypeP = a->datatype;
        if (attrtypeP) *attrtypeP = a->attrtype;
        if (settableP) *settableP = 0;
    }
    return c.done(failed(k_GRBgetattrinfo, code));
}

int GRBgetintattrarray(GRBmodel* model, const char* attrname, int first, int len, int* values) {
    return read_elements(k_GRBgetintattrarray, model, attrname, 1, first, len, nullptr, values);
}
int GRBgetintattrlist(GRBmodel* model, const char* attrname, int len, int* ind, int* values) {
    return read_elements(k_GRBgetintattrlist, model, attrname, 1, 0, len, ind, values);
}
int GRBgetdblattrlist(GRBmodel* model, const char* attrname, int len, int* ind, double* values) {
    return read_elements(k_GRBgetdblattrlist, model, attrname, 2, 0, len, ind, values);
}
int GRBgetcharattrarray(GRBmodel* model, const char* attrname, int first, int len, char* values) {
    return read_elements(k_GRBgetcharattrarray, model, attrname, 0, first, len, nullptr, values);
}
int GRBgetcharattrlist(GRBmodel* model, const char* attrname, int len, int* ind, char* values) {
    return read_elements(k_GRBgetcharattrlist, model, attrname, 0, 0, len, ind, values);
}
int GRBgetstrattrarray(GRBmodel* model, const char* attrname, int first, int len, char** values) {
    return read_elements(k_GRBgetstrattrarray, model, attrname, 3, first, len, nullptr, values);
}
int GRBgetstrattrlist(GRBmodel* model, const char* attrname, int len, int* ind, char** values) {
    return read_elements(k_GRBgetstrattrlist, model, attrname, 3, 0, len, ind, values);
}

int GRBcomputeIIS(GRBmodel* model) {
    Call c(k_GRBcomputeIIS);
    c.model("model", model);
    return c.done(failed(k_GRBcomputeIIS, c.check()));
}

// Writes "fake model <cols> <rows>"; an injected code leaves a partial file
// behind, as a write that fails half-way would.
int GRBwrite(GRBmodel* model, const char* filename) {
    Call c(k_GRBwrite);
    GRBmodel* m = c.model("model", model);
    c.f("filename", filename);
    int code = c.check();
    if (!filename && !code) code = kNullArgument;
    if (code && c.handles_ok() && filename) write_text(filename, "fake mo");
    if (!code && !write_text(filename, "fake model " + std::to_string(m->cols) + " " + std::to_string(m->rows) + "\n"))
        code = kFileWrite;
    return c.done(failed(k_GRBwrite, code));
}

// Reads what GRBwrite writes; any other content is refused with 10012.
int GRBreadmodel(GRBenv* env, const char* filename, GRBmodel** modelP) {
    Call c(k_GRBreadmodel);
    GRBenv* e = c.env("env", env);
    c.f("filename", filename);
    int code = c.check();
    if (!code && (!filename || !modelP)) code = kNullArgument;
    long long cols = 0, rows = 0;
    if (!code) {
        FILE* file = std::fopen(filename, "r");
        if (!file || std::fscanf(file, "fake model %lld %lld", &cols, &rows) != 2) code = kFileRead;
        if (file) std::fclose(file);
    }
    GRBmodel* m = code ? nullptr : c.s().handles.new_model(*e, static_cast<int>(cols));
    if (m) m->rows = rows;
    if (modelP) *modelP = m;
    return c.id("model", m).done(failed(k_GRBreadmodel, code));
}

// Not logged, as a caller reads it on the way out of a failure: why the
// environment did not load or start, as the real library keeps it; else the
// last failure of the entry points here; "" for an unknown handle.
const char* GRBgeterrormsg(GRBenv* env) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mu);
    GRBenv* e = s.handles.live_env(env);
    if (e == nullptr) return "";
    return e->error.empty() ? last_error().c_str() : e->error.c_str();
}

