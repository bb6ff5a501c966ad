#include "app/status_report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include "app/service.h"
#include "common/dates.h"
#include "sql/query.h"

namespace pulso::app {

namespace {

struct Pendentes {
  int loja = 0;
  qint64 naoLidos = 0;
  QDateTime maisAntigo;
};

// The unread coupons of each store as the POS database holds them right now.
QList<Pendentes> pendentesPorLoja(Service& service) {
  QList<Pendentes> lojas;
  sql::Query qry = service.pos.query(QStringLiteral("QryStatusNaoLidos"));
  qry.setSql(QStringLiteral(
      "SELECT M00ZA AS LOJA, COUNT(*) AS QTD, MIN(M00AF) AS MAIS_ANTIGO FROM ZAN_M00 WHERE LV = 0 "
      "GROUP BY M00ZA ORDER BY M00ZA"));
  qry.open();
  for (sql::RecordSet& r = qry.records(); !r.eof(); r.next()) {
    lojas.append({r.field(QStringLiteral("LOJA")).asInteger(), r.field(QStringLiteral("QTD")).asInteger(),
                  r.field(QStringLiteral("MAIS_ANTIGO")).asDateTime()});
  }
  return lojas;
}

QString isoTime(const QDateTime& t) { return t.toString(Qt::ISODate); }

}  // namespace

void StatusReport::passou(Service& service, const QDateTime& inicio, qint64 duracaoMs) {
  const QDateTime agora = QDateTime::currentDateTime();
  const road::ResumoPassagem& resumo = service.saleRoad.pass.ultimaPassagem();
  QJsonObject passagem{{QStringLiteral("inicio"), isoTime(inicio)},
                       {QStringLiteral("duracaoMs"), duracaoMs},
                       {QStringLiteral("lote"), resumo.lote},
                       {QStringLiteral("avancados"), resumo.avancados},
                       {QStringLiteral("completa"), resumo.completa}};
  QJsonObject doc{{QStringLiteral("versao"), service.versaoExe ? service.versaoExe() : QString()},
                  {QStringLiteral("gerado"), isoTime(agora)},
                  {QStringLiteral("ultimaPassagem"), passagem},
                  {QStringLiteral("reconexoesHoje"), service.guard.reconexoesHoje()}};

  QJsonArray lojas;
  try {
    for (const Pendentes& p : pendentesPorLoja(service)) {
      const qint64 idade = p.maisAntigo.isValid() ? qMax<qint64>(0, p.maisAntigo.secsTo(agora)) : 0;
      lojas.append(QJsonObject{{QStringLiteral("loja"), p.loja},
                               {QStringLiteral("naoLidos"), p.naoLidos},
                               {QStringLiteral("maisAntigoNaoLido"), isoTime(p.maisAntigo)},
                               {QStringLiteral("idadeMaisAntigoSegundos"), idade}});
      if (limiteAtrasoMinutos > 0 && idade > qint64{limiteAtrasoMinutos} * 60 &&
          avisado_.value(p.loja) != agora.date()) {
        avisado_.insert(p.loja, agora.date());
        service.recorder.HandleError(
            {.loja = p.loja,
             .titulo = QStringLiteral("Cupons não lidos em atraso"),
             .texto =
                 QStringLiteral("Loja %1: %2 cupom(ns) não lido(s); o mais antigo é de %3, há %4 minutos "
                                "(limite %5 minutos).")
                     .arg(p.loja)
                     .arg(p.naoLidos)
                     .arg(common::formatShortDateTime(p.maisAntigo))
                     .arg(idade / 60)
                     .arg(limiteAtrasoMinutos),
             .tipo = log::kAvisoPulso,
             .verificaConexao = false});
      }
    }
  } catch (const std::exception& e) {
    // The pass already recorded what went wrong with the POS database; the file says it too.
    doc.insert(QStringLiteral("erro"), QString::fromUtf8(e.what()));
  }
  doc.insert(QStringLiteral("lojas"), lojas);
  ultimo_ = doc;

  if (path.isEmpty()) return;
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly)) {
    file.write(QJsonDocument(doc).toJson(QJsonDocument::Indented));
    file.commit();
  }
}

QString statusTable(const QByteArray& json) {
  QJsonParseError error{};
  const QJsonDocument parsed = QJsonDocument::fromJson(json, &error);
  if (!parsed.isObject()) return QStringLiteral("not a status file: ") + error.errorString();
  const QJsonObject doc = parsed.object();
  const QJsonObject passagem = doc.value(QStringLiteral("ultimaPassagem")).toObject();
  QStringList lines;
  lines << QStringLiteral("Pulso %1, status de %2")
               .arg(doc.value(QStringLiteral("versao")).toString(),
                    doc.value(QStringLiteral("gerado")).toString());
  lines << QStringLiteral("Última passagem: início %1, %2 ms, lote %3, avançados %4%5")
               .arg(passagem.value(QStringLiteral("inicio")).toString())
               .arg(passagem.value(QStringLiteral("duracaoMs")).toInteger())
               .arg(passagem.value(QStringLiteral("lote")).toInteger())
               .arg(passagem.value(QStringLiteral("avancados")).toInteger())
               .arg(passagem.value(QStringLiteral("completa")).toBool() ? QString()
                                                                        : QStringLiteral(" (interrompida)"));
  lines << QStringLiteral("Reconexões hoje: %1").arg(doc.value(QStringLiteral("reconexoesHoje")).toInteger());
  if (doc.contains(QStringLiteral("erro"))) {
    lines << QStringLiteral("Erro ao contar os cupons: ") + doc.value(QStringLiteral("erro")).toString();
  }
  lines << QString();
  lines << QStringLiteral("%1  %2  %3  %4")
               .arg(QStringLiteral("Loja"), 6)
               .arg(QStringLiteral("Não lidos"), 10)
               .arg(QStringLiteral("Mais antigo"), -19)
               .arg(QStringLiteral("Idade"), 10);
  for (const QJsonValue& value : doc.value(QStringLiteral("lojas")).toArray()) {
    const QJsonObject loja = value.toObject();
    const qint64 idade = loja.value(QStringLiteral("idadeMaisAntigoSegundos")).toInteger();
    lines
        << QStringLiteral("%1  %2  %3  %4")
               .arg(loja.value(QStringLiteral("loja")).toInteger(), 6)
               .arg(loja.value(QStringLiteral("naoLidos")).toInteger(), 10)
               .arg(loja.value(QStringLiteral("maisAntigoNaoLido")).toString(), -19)
               .arg(
                   QStringLiteral("%1h%2m").arg(idade / 3600).arg((idade / 60) % 60, 2, 10, QLatin1Char('0')),
                   10);
  }
  if (doc.value(QStringLiteral("lojas")).toArray().isEmpty())
    lines << QStringLiteral("(nenhum cupom não lido)");
  return lines.join(QLatin1Char('\n'));
}

}  // namespace pulso::app
