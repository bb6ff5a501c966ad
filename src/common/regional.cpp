/*
 * Keeps one process-wide RegionalFormats, built with its defaults on first use, which is read and
 * replaced through two functions.
 */
#include "common/regional.h"

namespace pulso::common {

namespace {
RegionalFormats& current() {
  static RegionalFormats formats;
  return formats;
}
}  // namespace

const RegionalFormats& regional() { return current(); }

void setRegional(const RegionalFormats& formats) { current() = formats; }

}  // namespace pulso::common
