#include "app/status_report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include "app/service.h"
#include "common/dates.h"
#include "pass/held_coupons.h"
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

QJsonObject RelatorioStatus::toJson() const {
  QJsonObject passagem{{QStringLiteral("inicio"), isoTime(inicio)},
                       {QStringLiteral("duracaoMs"), duracaoMs},
                       {QStringLiteral("lote"), lote},
                       {QStringLiteral("avancados"), avancados},
                       {QStringLiteral("completa"), completa}};
  QJsonObject doc{{QStringLiteral("versao"), versao},
                  {QStringLiteral("gerado"), isoTime(gerado)},
                  {QStringLiteral("ultimaPassagem"), passagem},
                  {QStringLiteral("reconexoesHoje"), reconexoesHoje},
                  {QStringLiteral("limiteAtrasoMinutos"), limiteAtrasoMinutos}};
  if (!erro.isEmpty()) doc.insert(QStringLiteral("erro"), erro);
  QJsonArray lista;
  for (const LojaStatus& l : lojas) {
    QJsonArray retidosListados;
    for (const CupomRetidoStatus& r : l.cuponsRetidos) {
      retidosListados.append(QJsonObject{{QStringLiteral("pdv"), r.pdv},
                                         {QStringLiteral("cupom"), r.cupom},
                                         {QStringLiteral("dataCupom"), isoTime(r.dataProc)},
                                         {QStringLiteral("motivo"), r.motivo},
                                         {QStringLiteral("tentativas"), r.tentativas}});
    }
    lista.append(QJsonObject{{QStringLiteral("loja"), l.loja},
                             {QStringLiteral("naoLidos"), l.naoLidos},
                             {QStringLiteral("maisAntigoNaoLido"), isoTime(l.maisAntigoNaoLido)},
                             {QStringLiteral("idadeMaisAntigoSegundos"), l.idadeMaisAntigoSegundos},
                             {QStringLiteral("emAtraso"), l.emAtraso},
                             {QStringLiteral("retidos"), l.retidos},
                             {QStringLiteral("cuponsRetidos"), retidosListados}});
  }
  doc.insert(QStringLiteral("lojas"), lista);
  return doc;
}

void StatusReport::passou(Service& service, const QDateTime& inicio, qint64 duracaoMs) {
  const QDateTime agora = QDateTime::currentDateTime();
  const road::ResumoPassagem& resumo = service.saleRoad.pass.ultimaPassagem();
  RelatorioStatus r;
  r.versao = service.versaoExe ? service.versaoExe() : QString();
  r.gerado = agora;
  r.inicio = inicio;
  r.duracaoMs = duracaoMs;
  r.lote = resumo.lote;
  r.avancados = resumo.avancados;
  r.completa = resumo.completa;
  r.reconexoesHoje = service.guard.reconexoesHoje();
  r.limiteAtrasoMinutos = limiteAtrasoMinutos;

  QMap<int, LojaStatus> lojas;
  QStringList erros;
  try {
    for (const Pendentes& p : pendentesPorLoja(service)) {
      LojaStatus& l = lojas[p.loja];
      l.loja = p.loja;
      l.naoLidos = p.naoLidos;
      l.maisAntigoNaoLido = p.maisAntigo;
      l.idadeMaisAntigoSegundos = p.maisAntigo.isValid() ? qMax<qint64>(0, p.maisAntigo.secsTo(agora)) : 0;
      l.emAtraso = limiteAtrasoMinutos > 0 && l.idadeMaisAntigoSegundos > qint64{limiteAtrasoMinutos} * 60;
      if (l.emAtraso) avisaAtraso(service, l, agora);
    }
  } catch (const std::exception& e) {
    // The pass already recorded what went wrong with the POS database; the file says it too.
    erros << QString::fromUtf8(e.what());
  }
  try {
    for (const pass::RetidosDaLoja& h : service.saleRoad.retidos.resumoPorLoja(kRetidosListados)) {
      LojaStatus& l = lojas[h.loja];
      l.loja = h.loja;
      l.retidos = h.total;
      for (const pass::CupomRetido& c : h.primeiros) {
        l.cuponsRetidos.append({.pdv = c.pdv,
                                .cupom = c.cupom,
                                .dataProc = c.dataProc,
                                .motivo = c.motivo.simplified().left(kTamanhoMotivo),
                                .tentativas = c.tentativas});
      }
    }
  } catch (const std::exception& e) {
    erros << QString::fromUtf8(e.what());
  }
  r.erro = erros.join(QStringLiteral("; "));
  r.lojas = lojas.values();
  relatorio_ = r;
  ultimo_ = r.toJson();
  if (publica) publica(relatorio_);

  if (path.isEmpty()) return;
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly)) {
    file.write(QJsonDocument(ultimo_).toJson(QJsonDocument::Indented));
    file.commit();
  }
}

void StatusReport::avisaAtraso(Service& service, const LojaStatus& l, const QDateTime& agora) {
  if (avisado_.value(l.loja) == agora.date()) return;
  avisado_.insert(l.loja, agora.date());
  service.recorder.HandleError(
      {.loja = l.loja,
       .titulo = QStringLiteral("Cupons não lidos em atraso"),
       .texto = QStringLiteral("Loja %1: %2 cupom(ns) não lido(s); o mais antigo é de %3, há %4 minutos "
                               "(limite %5 minutos).")
                    .arg(l.loja)
                    .arg(l.naoLidos)
                    .arg(common::formatShortDateTime(l.maisAntigoNaoLido))
                    .arg(l.idadeMaisAntigoSegundos / 60)
                    .arg(limiteAtrasoMinutos),
       .tipo = log::kAvisoPulso,
       .verificaConexao = false});
}

QString idadeTexto(qint64 segundos) {
  return QStringLiteral("%1h%2m").arg(segundos / 3600).arg((segundos / 60) % 60, 2, 10, QLatin1Char('0'));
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
  lines << QStringLiteral("%1  %2  %3  %4  %5")
               .arg(QStringLiteral("Loja"), 6)
               .arg(QStringLiteral("Não lidos"), 10)
               .arg(QStringLiteral("Mais antigo"), -19)
               .arg(QStringLiteral("Idade"), 10)
               .arg(QStringLiteral("Retidos"), 8);
  const QJsonArray lojas = doc.value(QStringLiteral("lojas")).toArray();
  QStringList retidos;
  for (const QJsonValue& value : lojas) {
    const QJsonObject loja = value.toObject();
    const qint64 codigo = loja.value(QStringLiteral("loja")).toInteger();
    const qint64 naoLidos = loja.value(QStringLiteral("naoLidos")).toInteger();
    const qint64 idade = loja.value(QStringLiteral("idadeMaisAntigoSegundos")).toInteger();
    const qint64 qtdRetidos = loja.value(QStringLiteral("retidos")).toInteger();
    QString linha = QStringLiteral("%1  %2  %3  %4  %5")
                        .arg(codigo, 6)
                        .arg(naoLidos, 10)
                        .arg(loja.value(QStringLiteral("maisAntigoNaoLido")).toString(), -19)
                        .arg(naoLidos > 0 ? idadeTexto(idade) : QString(), 10)
                        .arg(qtdRetidos, 8);
    if (loja.value(QStringLiteral("emAtraso")).toBool()) linha += QStringLiteral("  em atraso");
    lines << linha;
    const QJsonArray listados = loja.value(QStringLiteral("cuponsRetidos")).toArray();
    for (const QJsonValue& r : listados) {
      const QJsonObject c = r.toObject();
      retidos << QStringLiteral("  loja %1, pdv %2, cupom %3, %4, %5 tentativa(s): %6")
                     .arg(codigo)
                     .arg(c.value(QStringLiteral("pdv")).toInteger())
                     .arg(c.value(QStringLiteral("cupom")).toInteger())
                     .arg(c.value(QStringLiteral("dataCupom")).toString())
                     .arg(c.value(QStringLiteral("tentativas")).toInteger())
                     .arg(c.value(QStringLiteral("motivo")).toString().left(100));
    }
    if (qtdRetidos > listados.size()) {
      retidos << QStringLiteral("  loja %1: mais %2 cupom(ns) retido(s)")
                     .arg(codigo)
                     .arg(qtdRetidos - listados.size());
    }
  }
  if (lojas.isEmpty()) lines << QStringLiteral("(nenhum cupom não lido)");
  if (!retidos.isEmpty()) {
    lines << QString() << QStringLiteral("Cupons retidos:");
    lines << retidos;
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace pulso::app
