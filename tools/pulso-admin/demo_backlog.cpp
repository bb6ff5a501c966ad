// The demo grown into a backlog: the demo day's coupons are the models (their tender mix,
// customers, cheques and cards), copied over S stores of R registers each until the POS holds
// N unread coupons. A copy gets its own store, register, number, time and record numbers; with
// a mean item count it also gets fresh items, and its tenders are scaled to the new total so
// that every coupon still balances (the change of a cash or cheque payment stays change). A
// sale the demo day exchanges tenders of, or cancels, is followed by its exchange or its
// cancellation coupon, numbered just after the copy and naming it.
//
// What a copy carries is the coupon's own rows: header, customer document, tender lines, items
// and non-fiscal lines. The rest of the demo day that belongs to one register (its day closing
// and rates, the NFC-e register's documents and notes) is left out: the backlog's registers
// all print on fiscal printers like the demo's first two, and none has closed its day. The
// store-wide rows (stores, registers, entities, customers, exchange vouchers) are made for every
// store and register of the shape; the seller's order, which names the demo day's coupon that
// checked it out, is left out.
//
// The random choices come from one small generator of our own seeded by --seed, so a shape
// and a seed always give the same rows on every machine and library.
#include "demo_backlog.h"

#include <QDateTime>
#include <QHash>
#include <QTime>
#include <cmath>
#include <stdexcept>

#include "sql/connection.h"

namespace pulso::admin::demo {

namespace {

// The functions of the demo's coupons that are copied as models: sales and account receipts.
// A cancellation or an exchange names another coupon: it is copied only after a copy of that
// coupon, naming the copy.
constexpr int kSale = 1110;
constexpr int kAccountReceipt = 501;
constexpr int kCancellation = 147;
constexpr int kTenderExchange = 148;

// The registers sell from 07:00 for fifteen hours.
constexpr int kOpeningSecond = 7 * 3600;
constexpr int kSellingSeconds = 15 * 3600;

// Coupons per transaction while writing.
constexpr int kCouponsPerCommit = 2500;

// splitmix64: tiny, fast and the same everywhere (the standard distributions are not).
class Random {
 public:
  explicit Random(quint64 seed) : state_(seed) {}
  quint64 next() {
    quint64 z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  int below(int n) { return n <= 1 ? 0 : static_cast<int>(next() % static_cast<quint64>(n)); }
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

 private:
  quint64 state_;
};

double money(double value) { return std::round(value * 100.0) / 100.0; }

int columnOf(const TableRows& t, const char* name) {
  return static_cast<int>(t.columns.indexOf(QString::fromLatin1(name)));
}

int requireColumn(const TableRows& t, const char* name) {
  const int i = columnOf(t, name);
  if (i < 0)
    throw std::logic_error(QStringLiteral("demo table %1 has no column %2").arg(t.table, name).toStdString());
  return i;
}

// A valid CNPJ of the demo's company: store s is branch s.
QString cnpjOf(int store, bool masked) {
  QString digits = QStringLiteral("11222333%1").arg(store, 4, 10, QLatin1Char('0'));
  for (int round = 0; round < 2; ++round) {
    int sum = 0;
    int weight = 2;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
      sum += digits.at(i).digitValue() * weight;
      weight = weight == 9 ? 2 : weight + 1;
    }
    const int rest = sum % 11;
    digits += QString::number(rest < 2 ? 0 : 11 - rest);
  }
  if (!masked) return digits;
  return QStringLiteral("%1.%2.%3/%4-%5")
      .arg(digits.mid(0, 2), digits.mid(2, 3), digits.mid(5, 3), digits.mid(8, 4), digits.mid(12, 2));
}

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// The tables a coupon's copy is made of; the header is ZAN_M00.
const QStringList kCouponTables{QStringLiteral("ZAN_M00"), QStringLiteral("ZAN_M01"),
                                QStringLiteral("ZAN_M02"), QStringLiteral("ZAN_M03"),
                                QStringLiteral("ZAN_M04")};

// A table of one register's movement other than a coupon's rows (closings, documents, notes).
bool registerMovement(const TableRows& t) {
  return !kCouponTables.contains(t.table) && (columnOf(t, "M00AC") >= 0 || columnOf(t, "NUMPDV") >= 0);
}

// A seller's order names the demo day's coupon that checked it out; the copies are plain sales.
bool isOrderTable(const TableRows& t) {
  return t.table == QLatin1String("TAB_PEDIDO") || t.table == QLatin1String("ZAN_PEDIDO");
}

// The store and register tables of the demo, for every store and register of the shape.
// Tables without a store column stay as they are; coupon tables are left to the writer.
QList<TableRows> spreadOverStores(const QList<TableRows>& tables, const BacklogShape& shape) {
  QList<TableRows> out;
  for (const TableRows& t : tables) {
    if (kCouponTables.contains(t.table) || registerMovement(t) || isOrderTable(t)) continue;
    TableRows grown{t.table, t.columns, {}, t.replaceAll};
    if (t.table == QLatin1String("TAB_OPERADOR")) {
      // One operator per register number, as the demo's registers have.
      const int code = requireColumn(t, "COD_OPERADOR");
      const int name = columnOf(t, "DES_OPERADOR");
      for (int r = 1; r <= shape.registers; ++r) {
        QVariantList row = t.rows.value(0);
        row[code] = r;
        if (name >= 0) row[name] = QStringLiteral("OPERADOR CAIXA %1").arg(twoDigits(r));
        grown.rows.append(row);
      }
      out.append(grown);
      continue;
    }
    const int store = columnOf(t, "COD_LOJA");
    if (store < 0 || t.rows.isEmpty()) {
      out.append(t);
      continue;
    }
    const bool registers = t.table == QLatin1String("TAB_PDV");
    const int pdv = registers ? std::max(columnOf(t, "COD_PDVINT"), columnOf(t, "COD_PDV")) : -1;
    for (int s = 1; s <= shape.stores; ++s) {
      if (pdv >= 0) {
        const int name = columnOf(t, "DES_PDV");
        for (int r = 1; r <= shape.registers; ++r) {
          QVariantList row = t.rows.first();
          row[store] = s;
          row[pdv] = r;
          if (name >= 0) row[name] = QStringLiteral("CAIXA %1").arg(twoDigits(r));
          grown.rows.append(row);
        }
        continue;
      }
      for (QVariantList row : t.rows) {
        if (row.value(store).toInt() != kStore) continue;
        row[store] = s;
        if (t.table == QLatin1String("TAB_LOJA") && s != kStore) {
          const int cnpj = requireColumn(t, "NUM_CGC");
          row[cnpj] = cnpjOf(s, row.value(cnpj).toString().contains(QLatin1Char('/')));
          const int name = columnOf(t, "DES_LOJA");
          if (name >= 0) row[name] = QStringLiteral("LOJA %1").arg(twoDigits(s));
        }
        if (const int count = columnOf(t, "QTD_PDV"); count >= 0) row[count] = shape.registers;
        grown.rows.append(row);
      }
    }
    out.append(grown);
  }
  return out;
}

// Where a coupon table keeps the coupon's key.
struct KeyColumns {
  int store = -1;
  int pdv = -1;
  int coupon = -1;
  int movement = -1;
  int transaction = -1;  // M00_TRN, the demo's copy of the coupon number; -1 when absent

  explicit KeyColumns(const TableRows& t)
      : store(requireColumn(t, "M00ZA")),
        pdv(requireColumn(t, "M00AC")),
        coupon(requireColumn(t, "M00AD")),
        movement(requireColumn(t, "M00AF")),
        transaction(columnOf(t, "M00_TRN")) {}
  KeyColumns() = default;

  void apply(QVariantList& row, int s, int r, int number) const {
    row[store] = s;
    row[pdv] = r;
    row[coupon] = number;
    if (transaction >= 0) row[transaction] = number;
  }
};

// The two tables of tender lines: fiscal (ZAN_M02) and non-fiscal (ZAN_M04).
struct TenderColumns {
  const char* table;
  const char* record;
  const char* received;
  const char* change;
  const char* hhmm;
  const char* operatorCode;
  const char* tender;
};
const TenderColumns kTenderTables[] = {{"ZAN_M02", "M02AB", "M02AK", "M02AL", "M02AW", "M02AH", "M02AI"},
                                       {"ZAN_M04", "M04AB", "M04AK", "M04AW", "M04AG", "M04AH", "M04AI"}};

struct TenderLine {
  int table = 0;  // index into kTenderTables
  QVariantList row;
  double received = 0.0;
  double change = 0.0;
};

// A coupon that names a model: an exchange of its tenders (its lines, non-fiscal) or its
// cancellation (no lines).
struct Follower {
  QVariantList header;
  QList<TenderLine> lines;
  QPair<int, int> names{0, 0};  // register and number of the model it names
};

struct Model {
  QVariantList header;
  QList<QPair<int, QVariantList>> others;  // rows of the other coupon tables, by table index
  QList<QVariantList> items;
  QList<TenderLine> lines;
  double total = 0.0;
  QList<Follower> followers;
};

class BacklogWriter {
 public:
  BacklogWriter(sql::Connection& pos, const QDate& day, const BacklogShape& shape)
      : pos_(pos), day_(day), shape_(shape), random_(shape.seed) {
    const QList<TableRows> tables = posTables(day);
    for (const TableRows& t : tables) {
      if (!kCouponTables.contains(t.table)) continue;
      if (t.table == QLatin1String("ZAN_M00")) {
        header_ = {t.table, t.columns, {}};
      } else if (t.table == QLatin1String("ZAN_M03")) {
        items_ = {t.table, t.columns, {}};
      } else if (t.table == QLatin1String(kTenderTables[0].table)) {
        tenders_[0] = {t.table, t.columns, {}};
      } else if (t.table == QLatin1String(kTenderTables[1].table)) {
        tenders_[1] = {t.table, t.columns, {}};
      } else {
        others_.append({t.table, t.columns, {}});
      }
    }
    if (header_.columns.isEmpty() || items_.columns.isEmpty())
      throw std::logic_error("the demo day has no coupon headers or items");
    describeColumns();
    readModels(tables);
  }

  int write() {
    const int total = shape_.coupons > 0 ? shape_.coupons : static_cast<int>(models_.size());
    QList<int> numbers(shape_.stores * shape_.registers, 0);
    const auto timeOf = [total](int i) {
      return QTime(0, 0).addSecs(kOpeningSecond + static_cast<int>(qint64(i) * kSellingSeconds / total));
    };
    int written = 0;
    const auto committed = [&] {
      if (++written % kCouponsPerCommit == 0) {
        pos_.commit();
        pos_.startTransaction();
      }
    };
    pos_.startTransaction();
    while (written < total) {
      const Model& model = models_.at(random_.below(static_cast<int>(models_.size())));
      const int slot = random_.below(shape_.stores * shape_.registers);
      const int store = slot / shape_.registers + 1;
      const int pdv = slot % shape_.registers + 1;
      const int number = ++numbers[slot];
      const QList<TenderLine> paid = writeCoupon(model, store, pdv, number, timeOf(written));
      committed();
      for (const Follower& follower : model.followers) {
        if (written >= total) break;
        writeFollower(follower, model, paid, store, pdv, ++numbers[slot], number, timeOf(written));
        committed();
      }
    }
    pos_.commit();
    return total;
  }

  int modelCount() const { return static_cast<int>(models_.size()); }

 private:
  void describeColumns() {
    headerKey_ = KeyColumns(header_);
    function_ = requireColumn(header_, "M00AE");
    registered_ = requireColumn(header_, "DATA_CADASTRO");
    itemKey_ = KeyColumns(items_);
    itemSequence_ = requireColumn(items_, "M03CD");
    itemTime_ = requireColumn(items_, "M03AS");
    itemValue_ = requireColumn(items_, "M03AP");
    itemPrice_ = requireColumn(items_, "M03DQ");
    itemQuantity_ = requireColumn(items_, "M03AO");
    itemOrder_ = columnOf(items_, "M03BE");
    for (int k = 0; k < 2; ++k) {
      const TenderColumns& c = kTenderTables[k];
      if (tenders_[k].columns.isEmpty()) continue;
      tenderKey_[k] = KeyColumns(tenders_[k]);
      record_[k] = requireColumn(tenders_[k], c.record);
      received_[k] = requireColumn(tenders_[k], c.received);
      change_[k] = requireColumn(tenders_[k], c.change);
      hhmm_[k] = requireColumn(tenders_[k], c.hhmm);
      operator_[k] = requireColumn(tenders_[k], c.operatorCode);
      tender_[k] = requireColumn(tenders_[k], c.tender);
    }
    exchanged_ = columnOf(tenders_[1], "M04AV");
    exchangeFunction_ = columnOf(tenders_[1], "M04AE");
    for (const TableRows& t : others_) otherKeys_.append(KeyColumns(t));
  }

  static QPair<int, int> keyOf(const QVariantList& row, const KeyColumns& k) {
    return {row.value(k.pdv).toInt(), row.value(k.coupon).toInt()};
  }

  void readModels(const QList<TableRows>& tables) {
    QHash<QPair<int, int>, int> byKey;
    QList<Follower> followers;
    QHash<QPair<int, int>, int> followerByKey;
    for (const TableRows& t : tables) {
      if (t.table != header_.table) continue;
      for (const QVariantList& row : t.rows) {
        const int function = row.value(function_).toInt();
        const QPair<int, int> key = keyOf(row, headerKey_);
        if (function == kCancellation || function == kTenderExchange) {
          // A cancellation on these registers (fiscal printers) cancels the coupon just before
          // it; an exchange names its coupon on its lines.
          followerByKey.insert(key, static_cast<int>(followers.size()));
          followers.append({row,
                            {},
                            function == kCancellation ? QPair<int, int>(key.first, key.second - 1)
                                                      : QPair<int, int>(0, 0)});
          continue;
        }
        if (function != kSale && function != kAccountReceipt) continue;
        byKey.insert(key, static_cast<int>(models_.size()));
        models_.append({row, {}, {}, {}, 0.0, {}});
      }
    }
    if (models_.isEmpty()) throw std::logic_error("the demo day has no sale to copy");
    for (const TableRows& t : tables) {
      if (t.table == items_.table) {
        for (QVariantList row : t.rows) {
          const auto m = byKey.constFind(keyOf(row, itemKey_));
          if (m == byKey.constEnd()) continue;
          if (itemOrder_ >= 0) row[itemOrder_] = 0;  // no order comes with the copies
          models_[*m].items.append(row);
          models_[*m].total = money(models_[*m].total + row.value(itemValue_).toDouble());
          catalogue_.append(row);
        }
        continue;
      }
      for (int k = 0; k < 2; ++k) {
        if (t.table != tenders_[k].table) continue;
        for (const QVariantList& row : t.rows) {
          const TenderLine line{k, row, row.value(received_[k]).toDouble(), row.value(change_[k]).toDouble()};
          if (const auto f = followerByKey.constFind(keyOf(row, tenderKey_[k]));
              f != followerByKey.constEnd()) {
            Follower& follower = followers[*f];
            follower.lines.append(line);
            if (k == 1 && exchanged_ >= 0 && row.value(exchangeFunction_).toInt() == kTenderExchange)
              follower.names = {row.value(tenderKey_[k].pdv).toInt(), row.value(exchanged_).toInt()};
            continue;
          }
          const auto m = byKey.constFind(keyOf(row, tenderKey_[k]));
          if (m == byKey.constEnd()) continue;
          models_[*m].lines.append(line);
        }
      }
      for (qsizetype o = 0; o < others_.size(); ++o) {
        if (t.table != others_.at(o).table) continue;
        for (const QVariantList& row : t.rows) {
          const auto m = byKey.constFind(keyOf(row, otherKeys_.at(o)));
          if (m != byKey.constEnd()) models_[*m].others.append({static_cast<int>(o), row});
        }
      }
    }
    attachFollowers(followers, byKey);
  }

  // The model each follower names, after the model's other followers (in the demo's order).
  void attachFollowers(const QList<Follower>& followers, const QHash<QPair<int, int>, int>& byKey) {
    for (const Follower& f : followers) {
      const auto m = byKey.constFind(f.names);
      if (m != byKey.constEnd()) models_[*m].followers.append(f);
    }
  }

  // A number of items whose mean over many sales is shape_.items, spread around it.
  int itemCount() {
    const int whole = static_cast<int>(std::floor(shape_.items));
    const int spread = whole - 1;
    int count = whole + (random_.unit() < shape_.items - whole ? 1 : 0);
    if (spread > 0) count += random_.below(2 * spread + 1) - spread;
    return std::max(count, 1);
  }

  // The model's tender lines paying `total` instead of the model's total: every line but the
  // last paying one keeps its share, the last pays the rest, and when the model gave change
  // the last payment is rounded up to the next ten and the difference is the change, on the
  // line that carried it.
  QList<TenderLine> linesFor(const Model& model, double total) const {
    QList<TenderLine> lines = model.lines;
    if (model.total <= 0.0 || model.items.isEmpty()) return lines;  // an account receipt
    qsizetype last = -1;
    double modelChange = 0.0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (lines.at(i).received > 0) last = i;
      modelChange += lines.at(i).change;
    }
    if (last < 0) return lines;
    const double scale = total / model.total;
    double others = 0.0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
      TenderLine& line = lines[i];
      line.change = 0.0;
      if (i == last || line.received <= 0) continue;
      line.received = money(line.received * scale);
      others = money(others + line.received);
    }
    const double rest = money(total - others);
    if (rest < 0.01) throw std::logic_error("a scaled demo sale left nothing for its last payment");
    lines[last].received = modelChange > 0 ? (std::floor(rest / 10.0) + 1.0) * 10.0 : rest;
    if (modelChange > 0) {
      const double change = money(lines[last].received - rest);
      // The change goes out on the line that carried it in the model.
      for (qsizetype i = 0; i < lines.size(); ++i) {
        if (model.lines.at(i).change > 0) {
          lines[i].change = change;
          break;
        }
      }
    }
    return lines;
  }

  void insert(const TableRows& t, const QVariantList& row) {
    QString& text = inserts_[t.table];
    if (text.isEmpty()) {
      QStringList marks;
      for (qsizetype i = 0; i < t.columns.size(); ++i) marks << QStringLiteral("?");
      text = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                 .arg(t.table, t.columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    }
    pos_.execute(text, row);
  }

  // Writes a copy of the model; returns the tender lines it was paid with.
  QList<TenderLine> writeCoupon(const Model& model, int store, int pdv, int number, QTime time) {
    QVariantList header = model.header;
    headerKey_.apply(header, store, pdv, number);
    header[registered_] = QDateTime(day_, time);
    insert(header_, header);

    for (const auto& [table, source] : model.others) {
      QVariantList row = source;
      otherKeys_.at(table).apply(row, store, pdv, number);
      insert(others_.at(table), row);
    }

    const QString hhmmss = time.toString(QStringLiteral("HHmmss"));
    QList<QVariantList> items;
    if (shape_.items > 0 && !model.items.isEmpty()) {
      const int count = itemCount();
      for (int i = 0; i < count; ++i) {
        QVariantList row = catalogue_.at(random_.below(static_cast<int>(catalogue_.size())));
        const double quantity = 1 + random_.below(3);
        row[itemQuantity_] = quantity;
        row[itemValue_] = money(row.value(itemPrice_).toDouble() * quantity);
        items.append(row);
      }
    } else {
      items = model.items;
    }
    double total = 0.0;
    int sequence = 0;
    for (QVariantList& row : items) {
      itemKey_.apply(row, store, pdv, number);
      row[itemSequence_] = ++sequence;
      row[itemTime_] = hhmmss;
      total = money(total + row.value(itemValue_).toDouble());
      insert(items_, row);
    }

    const QList<TenderLine> lines = linesFor(model, total);
    writeLines(lines, store, pdv, number, time);
    return lines;
  }

  void writeLines(const QList<TenderLine>& lines, int store, int pdv, int number, QTime time) {
    const int hhmm = time.toString(QStringLiteral("HHmm")).toInt();
    for (const TenderLine& line : lines) {
      const int k = line.table;
      QVariantList row = line.row;
      tenderKey_[k].apply(row, store, pdv, number);
      row[record_[k]] = ++recordNumber_;
      row[received_[k]] = line.received;
      row[change_[k]] = line.change;
      row[hhmm_[k]] = hhmm;
      row[operator_[k]] = pdv;
      insert(tenders_[k], row);
    }
  }

  // What stayed on each tender of a coupon's lines, net of change.
  QHash<int, double> netByTender(const QList<TenderLine>& lines) const {
    QHash<int, double> net;
    for (const TenderLine& line : lines) {
      const int tender = line.row.value(tender_[line.table]).toInt();
      net[tender] = money(net.value(tender) + line.received - line.change);
    }
    return net;
  }

  // The follower of a copy, numbered after it and naming it. An exchange's amounts follow the
  // copy's: a line that took a whole payment off takes the copy's payment off, any other line
  // is scaled as the copy's tenders were, and the last line putting money on a tender puts on
  // what the others took off, so that the exchange moves money without making or losing any.
  void writeFollower(const Follower& follower, const Model& model, const QList<TenderLine>& paid, int store,
                     int pdv, int number, int names, QTime time) {
    QVariantList header = follower.header;
    headerKey_.apply(header, store, pdv, number);
    header[registered_] = QDateTime(day_, time);
    insert(header_, header);
    if (follower.lines.isEmpty()) return;

    const QHash<int, double> modelNet = netByTender(model.lines);
    const QHash<int, double> copyNet = netByTender(paid);
    double modelTotal = 0.0;
    double copyTotal = 0.0;
    for (const double v : modelNet) modelTotal += v;
    for (const double v : copyNet) copyTotal += v;
    const double scale = modelTotal > 0.0 ? copyTotal / modelTotal : 1.0;

    QList<TenderLine> lines = follower.lines;
    double balance = 0.0;
    qsizetype lastOn = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
      TenderLine& line = lines[i];
      const int tender = line.row.value(tender_[line.table]).toInt();
      if (line.received < 0 && std::abs(-line.received - modelNet.value(tender)) < 0.005) {
        line.received = -copyNet.value(tender);
      } else {
        line.received = money(line.received * scale);
      }
      if (line.received > 0) lastOn = i;
      balance = money(balance + line.received);
    }
    if (lastOn >= 0) lines[lastOn].received = money(lines[lastOn].received - balance);
    if (exchanged_ >= 0) {
      for (TenderLine& line : lines) {
        if (line.table == 1) line.row[exchanged_] = names;
      }
    }
    writeLines(lines, store, pdv, number, time);
  }

  sql::Connection& pos_;
  QDate day_;
  BacklogShape shape_;
  Random random_;

  TableRows header_;
  TableRows items_;
  TableRows tenders_[2];
  QList<TableRows> others_;
  QHash<QString, QString> inserts_;

  KeyColumns headerKey_;
  int function_ = -1;
  int registered_ = -1;
  KeyColumns itemKey_;
  int itemSequence_ = -1;
  int itemTime_ = -1;
  int itemValue_ = -1;
  int itemPrice_ = -1;
  int itemQuantity_ = -1;
  int itemOrder_ = -1;
  KeyColumns tenderKey_[2];
  int record_[2] = {-1, -1};
  int received_[2] = {-1, -1};
  int change_[2] = {-1, -1};
  int hhmm_[2] = {-1, -1};
  int operator_[2] = {-1, -1};
  int tender_[2] = {-1, -1};
  int exchanged_ = -1;         // M04AV: the coupon an exchange names
  int exchangeFunction_ = -1;  // M04AE
  QList<KeyColumns> otherKeys_;

  QList<Model> models_;
  QList<QVariantList> catalogue_;  // every item line of the models, as a product to sell again
  qint64 recordNumber_ = 0;
};

}  // namespace

int demoDayCouponCount(const QDate& day) {
  for (const TableRows& t : posTables(day)) {
    if (t.table == QLatin1String("ZAN_M00")) return static_cast<int>(t.rows.size());
  }
  return 0;
}

QList<TableRows> backlogErpTables(const QString& dbVersion, const BacklogShape& shape) {
  return spreadOverStores(erpTables(dbVersion), shape);
}

QList<TableRows> backlogPosTables(const QDate& day, const BacklogShape& shape) {
  return spreadOverStores(posTables(day), shape);
}

int writeBacklogCoupons(sql::Connection& pos, const QDate& day, const BacklogShape& shape) {
  BacklogWriter writer(pos, day, shape);
  return writer.write();
}

}  // namespace pulso::admin::demo
