#pragma once

#include <QMetaType>

namespace pulso::sql {

// The kinds of QVariant a value layer has to tell apart, by type id.

// Whole numbers of any width and sign (not bool).
inline bool isIntegerTypeId(int typeId) {
  switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
      return true;
    default:
      return false;
  }
}

inline bool isFloatingTypeId(int typeId) { return typeId == QMetaType::Double || typeId == QMetaType::Float; }

inline bool isTextTypeId(int typeId) {
  return typeId == QMetaType::QString || typeId == QMetaType::QByteArray || typeId == QMetaType::QChar;
}

}  // namespace pulso::sql
