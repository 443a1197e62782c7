// The matrix path's arguments: a sparse matrix from any object that holds
// its arrays, and numbers given once for all or once each.
#pragma once

#include "binding/convert.h"
#include "binding/python.h"
#include "messages.h"
#include "model_types.h"
#include "sparse_matrix.h"

namespace velarix {

// `object` as a matrix: an object with `format` ("csr", "csc" or "coo"),
// `shape` and its arrays, one with indptr, indices, data and shape and no
// format (taken as compressed rows), or a tuple (indptr, indices, data).
// Its arrays keep their own order and values: the wrapper checks them.
bool read_sparse_matrix(const char* argument, PyObject* object, orbel::gurobi::SparseMatrix& out);

// A plain number, as opposed to a list or array of them.
bool is_single_number(PyObject* object);

// One number for all, or a list or array of them, each refused as `rule` says.
bool one_or_each(const Converter& converter, PyObject* object, orbel::gurobi::BoundValues& out, Accepts rule);

}  // namespace velarix
