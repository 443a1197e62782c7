// The attribute table's shapes. Each attribute is one row: its name and how it is
// read and written, whose type is its kind. A model attribute holds one value; a
// variable or constraint attribute one value per element, reached through a
// Selection (a range for the array and element forms, indices for the list form).
#ifndef VELARIX_HIGHS_ENGINE_ATTRIBUTES_H
#define VELARIX_HIGHS_ENGINE_ATTRIBUTES_H

#include <cstddef>
#include <variant>

namespace velarix::highs {

class Model;

// Which elements a per-element attribute has.
enum class Scope { Var, Constr };

// The elements an array, list or element call names.
class Selection {
public:
    static Selection range(int first, int len) { return Selection(first, len, nullptr, false); }
    static Selection list(int len, const int* indices) { return Selection(0, len, indices, true); }

    std::size_t size() const { return static_cast<std::size_t>(len_); }
    std::size_t operator[](std::size_t k) const {
        return static_cast<std::size_t>(listed_ ? indices_[k] : first_ + static_cast<int>(k));
    }
    // A range's first element (ranges only), for a copy in one block.
    bool is_range() const { return !listed_; }
    std::size_t first() const { return static_cast<std::size_t>(first_); }

    // 0, or Gurobi's code for a negative length (10003), missing indices (10002)
    // or an element outside [0, count) (10006).
    int check(std::size_t count) const;

private:
    Selection(int first, int len, const int* indices, bool listed)
        : first_(first), len_(len), indices_(indices), listed_(listed) {}
    int first_, len_;
    const int* indices_;
    bool listed_;
};

// One value for the whole model. A null set makes the attribute read-only.
template <class T>
struct ModelAttr {
    using value_type = T;
    int (*get)(const Model&, T&);
    int (*set)(Model&, T) = nullptr;
};

// One value per variable or constraint. get and set receive a selection already
// checked against the elements a read sees (flushed ones) or a write may name
// (pending ones too); values is never null.
template <class T>
struct ElementAttr {
    using value_type = T;
    Scope scope;
    int (*get)(const Model&, const Selection&, T* values);
    int (*set)(Model&, const Selection&, const T* values) = nullptr;
};

using AttrAccess = std::variant<ModelAttr<int>, ModelAttr<double>, ModelAttr<const char*>, ElementAttr<int>,
                                ElementAttr<double>, ElementAttr<char>, ElementAttr<const char*>>;

// What GRBgetattrinfo reports of an attribute: its value type (0 char, 1 int,
// 2 double, 3 string), what it belongs to (0 model, 1 variable, 2 constraint)
// and whether it can be set. 10004 for an unknown name, 10024 (with the reason
// on m) for one of Gurobi's that the engine does not serve.
int attribute_info(const Model& m, const char* name, int* datatype, int* attrtype, int* settable);

struct AttrDef {
    const char* name;
    AttrAccess access;
};

}  // namespace velarix::highs

#endif
