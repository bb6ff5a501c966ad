/*
 * Converts stored QVariant values into the integers, numbers, texts and dates that callers ask
 * for, and keeps a fully fetched result behind a cursor. Field does the conversions and throws
 * DbError when a value cannot be read. RecordSet owns the rows and hands out a Field for each
 * lookup. The cursor moves over visible_, a list of indices into rows_ that is rebuilt when rows
 * are deleted, a new result is loaded or the filter changes. While the filter runs, evalRow_
 * stands in for the cursor so the filter reads each row through field(). Cursor changes go through
 * moved(), which runs the after-scroll hook when one is set.
 */
#include "sql/record_set.h"

#include <QTime>
#include <algorithm>
#include <cmath>
#include <limits>

#include "common/dates.h"
#include "common/regional.h"
#include "sql/db_error.h"
#include "sql/variant_types.h"

namespace pulso::sql {

// Field readings follow the data-access conventions the ERP's callers are written against:
// - NULL reads as 0, 0.0, "" or an invalid date.
// - asInteger/asInt64 of a floating or exact numeric value round to the nearest integer,
//   halves to the even neighbour (the usual Round of those tools, also on exact numerics):
//   2.5 -> 2, 3.5 -> 4, -2.7 -> -3.
// - Numeric texts accept '.' or the regional decimal separator; a blank text reads as 0;
//   any other text is an error, never a silent 0.
// - Dates are read and written in the regional short date format; a date-time whose time
//   is midnight shows the date alone.
// - A date read as a number is the day count from 30/12/1899 (the ERP's date numbers).

namespace {

const QDate kDayZero = common::kEmptyDate();

bool isIntegral(const QVariant& v) { return isIntegerTypeId(v.typeId()); }
bool isFloating(const QVariant& v) { return isFloatingTypeId(v.typeId()); }
bool isText(const QVariant& v) { return isTextTypeId(v.typeId()); }

// Byte arrays are read as Latin-1, so each byte becomes one character whatever its value; other
// text types use QVariant's own conversion.
QString textOf(const QVariant& v) {
  if (v.typeId() == QMetaType::QByteArray) return QString::fromLatin1(v.toByteArray());
  return v.toString();
}

// A number written with '.' or the regional separator (no thousands separators).
bool parseNumber(const QString& raw, double& out) {
  // A blank text is a valid 0 here, matching the NULL rule. Only the regional separator is
  // swapped, so with ',' as separator both "1,5" and "1.5" read as 1.5, while "1.234,5" becomes
  // "1.234.5" and fails.
  QString s = raw.trimmed();
  if (s.isEmpty()) {
    out = 0.0;
    return true;
  }
  const QChar sep = common::regional().decimalSeparator;
  if (sep != QLatin1Char('.')) s.replace(sep, QLatin1Char('.'));
  bool ok = false;
  out = s.toDouble(&ok);  // QString::toDouble is locale-independent ('.' only)
  // Rejects texts that parse to an infinity or NaN, so text never yields a non-finite number.
  return ok && std::isfinite(out);
}

double dateNumber(const QDateTime& dt) { return common::toDayCount(dt); }

QDateTime fromDateNumber(double n) { return common::fromDayCount(n); }

qint64 roundHalfEven(double v, const QVariant& original) {
  // 9.2e18 sits just under the qint64 limit of about 9.22e18, so the cast below cannot overflow.
  // Larger or non-finite values throw, with the original value in the message.
  if (!std::isfinite(v) || std::fabs(v) > 9.2e18) {
    throw DbError(QStringLiteral("'%1' is not a valid integer value").arg(original.toString()));
  }
  return static_cast<qint64>(std::nearbyint(v));  // default rounding mode: to nearest, ties to even
}

QString formatFloat(double v) {
  if (!std::isfinite(v)) return QString::number(v);
  if (v == 0.0) return QStringLiteral("0");
  // Fifteen significant digits, like the ERP's FloatToStr, but never in exponent form.
  const int before = static_cast<int>(std::floor(std::log10(std::fabs(v)))) + 1;
  // The number of decimals is 15 minus the digits before the point. 123.456 has 3 digits before
  // it, so 12 decimals give "123.456000000000", which is trimmed to "123.456". The clamp keeps
  // between 0 and 40 decimals.
  const int decimals = std::clamp(15 - before, 0, 40);
  QString s = QString::number(v, 'f', decimals);
  if (s.contains(QLatin1Char('.'))) {
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
  }
  // A tiny negative such as -1e-50 prints as "-0.000…" at the 40-decimal cap and trims to "-0",
  // which is shown as "0".
  if (s == QLatin1String("-0")) s = QStringLiteral("0");
  // The regional separator goes in last, because the trimming above looks for '.'.
  return s.replace(QLatin1Char('.'), common::regional().decimalSeparator);
}

QString formatDate(const QDate& d) { return d.toString(common::regional().shortDate); }

QString formatDateTime(const QDateTime& dt) {
  // Only an exact midnight, down to the millisecond, drops the time part.
  if (dt.time().msecsSinceStartOfDay() == 0) return formatDate(dt.date());
  return dt.toString(common::regional().shortDateTime());
}

// Texts in the regional formats: date and time, date alone, then ISO forms as the engines
// and the configuration write them.
QDateTime parseDateTime(const QString& raw) {
  // Tries each format in turn and returns the first valid reading, or an invalid QDateTime when
  // none fits. Date-only forms get midnight.
  const QString s = raw.trimmed();
  const auto& r = common::regional();
  QDateTime dt = QDateTime::fromString(s, r.shortDateTime());
  if (dt.isValid()) return dt;
  // The short time is the long time format without seconds, so "HH:mm:ss" becomes "HH:mm" and
  // texts saved without seconds are still read.
  const QString shortTime = QString(r.longTime).remove(QStringLiteral(":ss"));
  dt = QDateTime::fromString(s, r.shortDate + QLatin1Char(' ') + shortTime);
  if (dt.isValid()) return dt;
  const QDate d = QDate::fromString(s, r.shortDate);
  if (d.isValid()) return QDateTime(d, QTime(0, 0));
  // Days and months written without their leading zero ("5/3/2024").
  const QString loose = QString(r.shortDate)
                            .replace(QLatin1String("dd"), QLatin1String("d"))
                            .replace(QLatin1String("MM"), QLatin1String("M"));
  // With a short date of "dd/MM/yyyy" the loose format is "d/M/yyyy".
  const QDate ld = QDate::fromString(s, loose);
  if (ld.isValid()) return QDateTime(ld, QTime(0, 0));
  // ISO with optional milliseconds is tried before the ISO date alone, so a full timestamp keeps
  // its time.
  dt = QDateTime::fromString(s, Qt::ISODateWithMs);
  if (dt.isValid()) return dt;
  const QDate iso = QDate::fromString(s, Qt::ISODate);
  if (iso.isValid()) return QDateTime(iso, QTime(0, 0));
  return {};
}

}  // namespace

// A QVariant with no type and a typed null value both count as NULL.
bool Field::isNull() const { return !value_.isValid() || value_.isNull(); }

qint64 Field::asInt64() const {
  if (isNull()) return 0;
  if (isIntegral(value_)) return value_.toLongLong();
  if (value_.typeId() == QMetaType::Bool) return value_.toBool() ? 1 : 0;
  if (isFloating(value_)) return roundHalfEven(value_.toDouble(), value_);
  // Texts must be plain whole numbers: "42" reads as 42, but "2.5" or "2,5" throws instead of
  // being rounded as a floating value would be.
  if (isText(value_)) {
    const QString s = textOf(value_).trimmed();
    if (s.isEmpty()) return 0;
    bool ok = false;
    const qint64 n = s.toLongLong(&ok);
    if (ok) return n;
    throw DbError(QStringLiteral("'%1' is not a valid integer value").arg(s));
  }
  // Dates, times and any other type cannot be read as integers.
  throw DbError(
      QStringLiteral("Cannot read a %1 value as an integer").arg(QString::fromLatin1(value_.typeName())));
}

// Reads through asInt64 and then checks the int range, so 3000000000 throws here while asInt64
// returns it.
int Field::asInteger() const {
  const qint64 n = asInt64();
  if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) {
    throw DbError(QStringLiteral("'%1' is not a valid integer value").arg(n));
  }
  return static_cast<int>(n);
}

double Field::asFloat() const {
  if (isNull()) return 0.0;
  // Integer and floating values convert directly, with no rounding.
  if (isIntegral(value_) || isFloating(value_)) return value_.toDouble();
  if (value_.typeId() == QMetaType::Bool) return value_.toBool() ? 1.0 : 0.0;
  if (isText(value_)) {
    double d = 0.0;
    if (parseNumber(textOf(value_), d)) return d;
    throw DbError(QStringLiteral("'%1' is not a valid floating point value").arg(textOf(value_)));
  }
  // Dates become day numbers at midnight. A time alone becomes a fraction of a day: 06:00 is
  // 21600000 / 86400000 = 0.25.
  if (value_.typeId() == QMetaType::QDate) return dateNumber(QDateTime(value_.toDate(), QTime(0, 0)));
  if (value_.typeId() == QMetaType::QDateTime) return dateNumber(value_.toDateTime());
  if (value_.typeId() == QMetaType::QTime) return value_.toTime().msecsSinceStartOfDay() / 86400000.0;
  throw DbError(
      QStringLiteral("Cannot read a %1 value as a number").arg(QString::fromLatin1(value_.typeName())));
}

// Dates, times and floating values go through the regional formatters above, and a bool gives
// "True" or "False". Everything else uses QVariant's own text, so integers print without
// separators.
QString Field::asString() const {
  if (isNull()) return {};
  switch (value_.typeId()) {
    case QMetaType::QDate:
      return formatDate(value_.toDate());
    case QMetaType::QDateTime:
      return formatDateTime(value_.toDateTime());
    case QMetaType::QTime:
      return value_.toTime().toString(common::regional().longTime);
    case QMetaType::Double:
    case QMetaType::Float:
      return formatFloat(value_.toDouble());
    case QMetaType::Bool:
      return value_.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray:
      return QString::fromLatin1(value_.toByteArray());
    default:
      return value_.toString();
  }
}

// Goes through asDateTime, so it accepts the same texts and numbers, and a NULL or blank gives an
// invalid date.
QDate Field::asDate() const { return asDateTime().date(); }

QDateTime Field::asDateTime() const {
  if (isNull()) return {};
  switch (value_.typeId()) {
    case QMetaType::QDateTime:
      return value_.toDateTime();
    case QMetaType::QDate:
      return QDateTime(value_.toDate(), QTime(0, 0));
    case QMetaType::QTime:
      // A time alone is placed on the day kDayZero so that it still has a full date-time form.
      return QDateTime(kDayZero, value_.toTime());
    default:
      break;
  }
  if (isText(value_)) {
    const QString s = textOf(value_);
    // Blank text reads like NULL rather than as an error.
    if (s.trimmed().isEmpty()) return {};
    const QDateTime dt = parseDateTime(s);
    if (dt.isValid()) return dt;
    throw DbError(QStringLiteral("'%1' is not a valid date").arg(s));
  }
  // Integer and floating values go to fromDateNumber as day counts.
  if (isIntegral(value_) || isFloating(value_)) return fromDateNumber(value_.toDouble());
  throw DbError(
      QStringLiteral("Cannot read a %1 value as a date").arg(QString::fromLatin1(value_.typeName())));
}

// ---------------------------------------------------------------------------------------

RecordSet::RecordSet(QStringList columns, QList<QVariantList> rows) {
  columns_ = std::move(columns);
  rows_ = std::move(rows);
  // Each row is padded with NULLs or cut to the column count, so later at(col) reads stay in
  // range. No hook can be set yet, so the constructor does not call moved().
  for (auto& row : rows_) row.resize(columns_.size());
  rebuildVisible();
  pos_ = visible_.isEmpty() ? -1 : 0;
  bof_ = true;
  eof_ = visible_.isEmpty();
}

void RecordSet::assign(QStringList columns, QList<QVariantList> rows) {
  columns_ = std::move(columns);
  rows_ = std::move(rows);
  for (auto& row : rows_) row.resize(columns_.size());
  // The filter that is kept is run over the new rows here.
  rebuildVisible();
  pos_ = visible_.isEmpty() ? -1 : 0;
  bof_ = true;
  eof_ = visible_.isEmpty();
  moved();
}

RecordSet RecordSet::snapshot() const {
  // The copy is built without a filter, so its constructor lists every row. Copying visible_
  // afterwards restores the source's filtered view and position, while filter_ and afterScroll_
  // stay empty.
  RecordSet copy(columns_, rows_);
  copy.visible_ = visible_;
  copy.pos_ = pos_;
  copy.eof_ = eof_;
  copy.bof_ = bof_;
  return copy;
}

// Fields are looked up by name many times per coupon; names of another length are passed over
// without the case-insensitive comparison.
int RecordSet::columnIndex(const QString& name) const {
  for (int i = 0; i < columns_.size(); ++i) {
    const QString& column = columns_.at(i);
    if (column.size() == name.size() && column.compare(name, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

int RecordSet::recordCount() const { return static_cast<int>(visible_.size()); }

// An empty visible set reports both ends, whatever the flags say.
bool RecordSet::eof() const { return eof_ || visible_.isEmpty(); }

bool RecordSet::bof() const { return bof_ || visible_.isEmpty(); }

void RecordSet::first() {
  pos_ = visible_.isEmpty() ? -1 : 0;
  bof_ = true;
  eof_ = visible_.isEmpty();
  moved();
}

void RecordSet::next() {
  // At the last row, or with no rows (pos_ -1, count 0), it only raises eof_ and does not run the
  // hook. With 3 rows and pos_ 2, next() leaves pos_ at 2 and sets eof_.
  if (pos_ + 1 < recordCount()) {
    ++pos_;
    bof_ = false;
    eof_ = false;
    moved();
  } else {
    eof_ = true;
  }
}

void RecordSet::prior() {
  // At the first row it only raises bof_ and leaves the position and hook alone.
  if (pos_ > 0) {
    --pos_;
    bof_ = false;
    eof_ = false;
    moved();
  } else {
    bof_ = true;
  }
}

void RecordSet::last() {
  // Sets eof_ at once while still on the last row. With no rows pos_ becomes -1.
  pos_ = recordCount() - 1;
  eof_ = true;
  bof_ = visible_.isEmpty();
  moved();
}

bool RecordSet::moveTo(int index) {
  // An index outside the visible rows leaves the cursor and flags untouched and returns false.
  if (index < 0 || index >= recordCount()) return false;
  pos_ = index;
  bof_ = false;
  eof_ = false;
  moved();
  return true;
}

int RecordSet::currentRow() const {
  // evalRow_ takes precedence, so a filter calling field() sees the row under test, not the cursor
  // row.
  if (evalRow_ >= 0) return evalRow_;
  if (pos_ < 0 || pos_ >= visible_.size()) return -1;
  return visible_.at(pos_);
}

Field RecordSet::field(const QString& name) const {
  const int col = columnIndex(name);
  // An unknown name throws even when there is no current row; a known name with no row gives a
  // NULL Field.
  if (col < 0) throw DbError(QStringLiteral("Field '%1' not found").arg(name));
  const int row = currentRow();
  if (row < 0) return Field();
  return Field(rows_.at(row).at(col));
}

QVariant RecordSet::value(int row, int column) const {
  // Out-of-range indices give an invalid QVariant rather than throwing.
  if (row < 0 || row >= visible_.size() || column < 0 || column >= columns_.size()) return {};
  return rows_.at(visible_.at(row)).at(column);
}

void RecordSet::setValue(const QString& name, const QVariant& value) {
  const int col = columnIndex(name);
  if (col < 0) throw DbError(QStringLiteral("Field '%1' not found").arg(name));
  const int row = currentRow();
  if (row < 0) throw DbError(QStringLiteral("No current record"));
  // Writes the stored row directly. The filter is not re-run and the hook does not fire, so an
  // edited row stays visible even if it would no longer pass.
  rows_[row][col] = value;
}

void RecordSet::appendRow(const QVariantList& values) {
  QVariantList row = values;
  row.resize(columns_.size());
  rows_.append(row);
  const int raw = static_cast<int>(rows_.size()) - 1;
  if (filter_ && !accepts(raw)) return;  // kept, but hidden like every other filtered row
  // Only a visible new row moves the cursor and fires the hook; a hidden one leaves both alone.
  visible_.append(raw);
  pos_ = static_cast<int>(visible_.size()) - 1;
  bof_ = false;
  eof_ = false;
  moved();
}

void RecordSet::deleteCurrent() {
  const int row = currentRow();
  if (row < 0) throw DbError(QStringLiteral("No current record"));
  // Removing a row from rows_ shifts every later raw index, so visible_ must be rebuilt rather
  // than edited.
  rows_.removeAt(row);
  const int keep = pos_;
  rebuildVisible();
  // The cursor keeps its visible position, or takes the new last one: deleting position 2 of 3
  // leaves 2 rows and pos_ 1.
  pos_ = visible_.isEmpty() ? -1 : std::min(keep, recordCount() - 1);
  bof_ = pos_ <= 0;
  eof_ = visible_.isEmpty();
  moved();
}

void RecordSet::addColumn(const QString& name) {
  if (hasColumn(name)) throw DbError(QStringLiteral("Field '%1' already exists").arg(name));
  columns_.append(name);
  // The new column is NULL in every stored row. visible_ is not recomputed, so a filter that reads
  // it takes effect at the next rebuild.
  for (auto& row : rows_) row.append(QVariant());
}

void RecordSet::clear() {
  // Keeps the filter and the hook, and does not run the hook.
  columns_.clear();
  rows_.clear();
  visible_.clear();
  pos_ = -1;
  eof_ = true;
  bof_ = true;
}

void RecordSet::setFilter(std::function<bool(const RecordSet&)> accept) {
  filter_ = std::move(accept);
  rebuildVisible();
  // first() puts the cursor on the first row that passes and runs the hook.
  first();
}

// An empty function makes every row visible.
void RecordSet::clearFilter() { setFilter({}); }

bool RecordSet::accepts(int rawRow) {
  evalRow_ = rawRow;
  bool ok = false;
  try {
    ok = filter_(*this);
  } catch (...) {
    // evalRow_ is reset before rethrowing, so a throwing filter does not leave field() reading the
    // tested row.
    evalRow_ = -1;
    throw;
  }
  evalRow_ = -1;
  return ok;
}

void RecordSet::rebuildVisible() {
  // visible_ keeps the order of rows_; with no filter every row is listed.
  visible_.clear();
  for (int i = 0; i < rows_.size(); ++i) {
    if (!filter_ || accepts(i)) visible_.append(i);
  }
}

void RecordSet::moved() {
  if (afterScroll_) afterScroll_();
}

}  // namespace pulso::sql
