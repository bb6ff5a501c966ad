#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>

namespace pulso::app {

class Service;

// What an operator (or a monitoring agent) needs to see at a glance, written after every pass
// beside the log as nrt_pulso.status.json: per store of the POS database the unread coupons and
// the age of the oldest, the last pass (time, duration, counts), reconnections today and the
// version. The file is written whole and then renamed over the old one, so a reader never sees
// half of it. A store whose oldest unread coupon is older than the threshold gets one warning
// occurrence per day.
class StatusReport {
 public:
  static constexpr const char* kFileName = "nrt_pulso.status.json";

  // Minutes an unread coupon may wait before its store gets the warning; 0: never.
  int limiteAtrasoMinutos = 60;
  // The file; empty: nothing is written (tests that do not look at it).
  QString path;

  // After a pass that started at `inicio` and took `duracaoMs`.
  void passou(Service& service, const QDateTime& inicio, qint64 duracaoMs);

  // The document written last (also when it could not be written).
  const QJsonObject& ultimo() const { return ultimo_; }

 private:
  QMap<int, QDate> avisado_;  // store -> day its warning was recorded
  QJsonObject ultimo_;
};

// The status file as a table for the terminal; an error text instead when it is not one.
QString statusTable(const QByteArray& json);

}  // namespace pulso::app
