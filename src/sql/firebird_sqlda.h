/*
 * Owns a zero-filled XSQLDA allocated for a chosen number of columns, together with the aligned
 * memory those columns are read into. Sqlda fixes the capacity (sqln), and count() reads sqld, the
 * number of columns the statement really has. RowBuffer::attach then lays out storage for those
 * count() columns and points each XSQLVAR's sqldata and sqlind into it. So attach has to follow
 * any describe or resize, and the RowBuffer has to outlive every fetch through that descriptor.
 */
#pragma once

// Owned XSQLDA descriptors and the buffers that go with them.
#include <cstdlib>
#include <memory>
#include <vector>

#include "sql/firebird_api.h"

namespace pulso::sql::firebird {

class Sqlda {
 public:
  explicit Sqlda(int capacity = 16) { resize(capacity); }

  void resize(int capacity) {
    if (capacity < 1) capacity = 1;
    // Capacity is clamped to at least 1. The old block is freed and the new one is zeroed, so
    // earlier sqlvar contents and buffer pointers are gone.
    da_.reset(static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(capacity))));
    if (!da_) throw std::bad_alloc();
    da_->version = SQLDA_VERSION1;
    da_->sqln = static_cast<ISC_SHORT>(capacity);
  }

  XSQLDA* get() const { return da_.get(); }
  XSQLDA* operator->() const { return da_.get(); }
  int count() const { return da_->sqld; }
  int capacity() const { return da_->sqln; }
  XSQLVAR& var(int i) const { return da_->sqlvar[i]; }

 private:
  struct Free {
    void operator()(XSQLDA* p) const { std::free(p); }
  };
  std::unique_ptr<XSQLDA, Free> da_;
};

// Data and indicator storage for the columns of an output descriptor, aligned for every
// Firebird type; the descriptor points into it.
class RowBuffer {
 public:
  void attach(const Sqlda& da) {
    std::size_t size = 0;
    std::vector<std::size_t> offsets;
    for (int i = 0; i < da.count(); ++i) {
      offsets.push_back(size);
      // Each slot is rounded up to a multiple of 8, e.g. a VARYING of sqllen 10 needs 12 bytes and
      // takes 16; with 8-byte elements in data_, every slot starts 8-aligned.
      size += (bytesFor(da.var(i)) + 7) & ~std::size_t{7};
    }
    // The extra element keeps both vectors non-empty when the descriptor has no columns.
    data_.assign(size / 8 + 1, 0);
    indicators_.assign(static_cast<std::size_t>(da.count()) + 1, 0);
    for (int i = 0; i < da.count(); ++i) {
      XSQLVAR& v = da.var(i);
      v.sqldata = reinterpret_cast<ISC_SCHAR*>(data_.data()) + offsets[static_cast<std::size_t>(i)];
      v.sqlind = &indicators_[static_cast<std::size_t>(i)];
    }
  }

  static std::size_t bytesFor(const XSQLVAR& v) {
    // Clearing the low bit drops the nullable flag, so the nullable and plain forms of a type
    // share a case; VARYING adds its 2-byte length prefix.
    switch (v.sqltype & ~1) {
      case SQL_VARYING:
        return static_cast<std::size_t>(v.sqllen) + 2;
      case SQL_NULL:
        return 8;
      default:
        return static_cast<std::size_t>(v.sqllen) < 8 ? 8 : static_cast<std::size_t>(v.sqllen);
    }
  }

 private:
  std::vector<unsigned long long> data_;
  std::vector<ISC_SHORT> indicators_;
};

}  // namespace pulso::sql::firebird
