#pragma once

#include "common/regional.h"

namespace pulso::common::testing {

// Puts other regional formats in force for one test and brings the previous ones back.
class RegionalGuard {
 public:
  explicit RegionalGuard(const RegionalFormats& formats) : saved_(regional()) { setRegional(formats); }
  ~RegionalGuard() { setRegional(saved_); }
  RegionalGuard(const RegionalGuard&) = delete;
  RegionalGuard& operator=(const RegionalGuard&) = delete;

 private:
  RegionalFormats saved_;
};

inline RegionalFormats storeFormats() { return RegionalFormats{}; }

}  // namespace pulso::common::testing
