#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <functional>

namespace pulso::app {

class Service;

// A held coupon as the status shows it.
struct CupomRetidoStatus {
  int pdv = 0;
  int cupom = 0;
  QDateTime dataProc;
  QString motivo;  // shortened
  int tentativas = 0;
};

// One store of the status: its unread coupons and its held ones.
struct LojaStatus {
  int loja = 0;
  qint64 naoLidos = 0;
  QDateTime maisAntigoNaoLido;  // invalid when nothing is unread
  qint64 idadeMaisAntigoSegundos = 0;
  bool emAtraso = false;                   // the oldest unread coupon is past the threshold
  int retidos = 0;                         // every held coupon of the store
  QList<CupomRetidoStatus> cuponsRetidos;  // the oldest of them, at most kRetidosListados

  bool precisaAtencao() const { return emAtraso || retidos > 0; }
};

// What the status file holds, and what the window's status strip shows.
struct RelatorioStatus {
  QString versao;
  QDateTime gerado;
  // The last pass.
  QDateTime inicio;
  qint64 duracaoMs = 0;
  int lote = 0;
  int avancados = 0;
  bool completa = false;
  int reconexoesHoje = 0;
  int limiteAtrasoMinutos = 0;
  QString erro;             // the counts could not be read (empty: they were)
  QList<LojaStatus> lojas;  // by store code: the stores with unread or held coupons

  QJsonObject toJson() const;
};

// What an operator (or a monitoring agent) needs to see at a glance, written after every pass
// beside the log as nrt_pulso.status.json: per store of the POS database the unread coupons and
// the age of the oldest, the held coupons, the last pass (time, duration, counts), reconnections
// today and the version. The file is written whole and then renamed over the old one, so a
// reader never sees half of it. A store whose oldest unread coupon is older than the threshold
// gets one warning occurrence per day.
class StatusReport {
 public:
  static constexpr const char* kFileName = "nrt_pulso.status.json";
  // Held coupons listed per store; the count covers them all.
  static constexpr int kRetidosListados = 10;
  // Characters of a held coupon's reason kept in the status.
  static constexpr int kTamanhoMotivo = 200;

  // Minutes an unread coupon may wait before its store gets the warning; 0: never.
  int limiteAtrasoMinutos = 60;
  // The file; empty: nothing is written (tests that do not look at it).
  QString path;
  // Told every report, on the thread of the pass (the window's status strip).
  std::function<void(const RelatorioStatus&)> publica;

  // After a pass that started at `inicio` and took `duracaoMs`.
  void passou(Service& service, const QDateTime& inicio, qint64 duracaoMs);

  // The document written last (also when it could not be written).
  const QJsonObject& ultimo() const { return ultimo_; }
  const RelatorioStatus& ultimoRelatorio() const { return relatorio_; }

 private:
  void avisaAtraso(Service& service, const LojaStatus& loja, const QDateTime& agora);

  QMap<int, QDate> avisado_;  // store -> day its warning was recorded
  QJsonObject ultimo_;
  RelatorioStatus relatorio_;
};

// The status file as a table for the terminal; an error text instead when it is not one.
QString statusTable(const QByteArray& json);

// An age in seconds as the operator reads it: "3h05m".
QString idadeTexto(qint64 segundos);

}  // namespace pulso::app

Q_DECLARE_METATYPE(pulso::app::RelatorioStatus)
