/*
 * Builds the status strip's contents from one status report at a time. mostra throws away the
 * frames of the previous report, puts the stores that need attention first, and adds a frame for
 * each visible store, then a "+N" frame, a no-pending frame and an error frame when they apply,
 * appending every one to lojas_. Each store frame keeps its code and alert flag as dynamic
 * properties, and loja, textoLoja and emAlerta read those properties back instead of keeping
 * separate state. The free text functions build the label and tooltip texts for the frames and the
 * tests.
 */
#include "ui/status_strip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QStyle>

#include "common/dates.h"

namespace pulso::ui {

namespace {

// Dynamic property names set on the frames and read back by loja() and emAlerta(); a typo in one
// place would make the lookups silently find nothing.
const char* const kPropriedadeLoja = "codLoja";
const char* const kPropriedadeAlerta = "emAlerta";

// The %1 is replaced with the frame's object name, so the QFrame rule styles only that frame and
// not other frames; in kAlerta the QLabel rule still reaches every label inside it.
const QString kNormal = QStringLiteral("QFrame#%1 { color: #202630; }");
const QString kAlerta = QStringLiteral(
    "QFrame#%1 { background: #fde8e6; border: 1px solid #d9534f; border-radius: 3px; }"
    " QLabel { color: #a61b1b; font-weight: bold; }");

// An invalid time gives an empty string; a time from today shows only HH:mm:ss, and any other day
// goes through the shared short date-time format.
QString quando(const QDateTime& t) {
  if (!t.isValid()) return QString();
  return t.date() == QDate::currentDate() ? t.time().toString(QStringLiteral("HH:mm:ss"))
                                          : common::formatShortDateTime(t);
}

// Milliseconds shown as seconds with one decimal in the Brazilian locale, so 2500 becomes "2,5 s"
// with a comma separator.
QString segundos(qint64 ms) {
  return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(double(ms) / 1000.0, 'f', 1) +
         QStringLiteral(" s");
}

// Plain text format, so texts coming from the service, such as a held coupon's reason, are never
// read as rich text markup.
QLabel* rotulo(const QString& texto, QWidget* parent) {
  auto* label = new QLabel(texto, parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

// For store 7 with 3 unread and 1 held the result is "Loja 7: 3 não lido(s), há <age>, 1
// retido(s)". The age part is added only when something is unread, and the held part only when
// retidos is above zero.
QString textoLojaStatus(const app::LojaStatus& l) {
  QString texto = QStringLiteral("Loja %1: %2 não lido(s)").arg(l.loja).arg(l.naoLidos);
  if (l.naoLidos > 0) texto += QStringLiteral(", há ") + app::idadeTexto(l.idadeMaisAntigoSegundos);
  if (l.retidos > 0) texto += QStringLiteral(", %1 retido(s)").arg(l.retidos);
  return texto;
}

// Tooltip lines joined with '\n': the unread summary or a "none unread" line, a lateness line when
// emAtraso is set, then one line per listed held coupon.
QString dicaLojaStatus(const app::LojaStatus& l, int limiteAtrasoMinutos) {
  QStringList linhas;
  if (l.naoLidos > 0) {
    linhas << QStringLiteral("Loja %1: %2 cupom(ns) não lido(s); o mais antigo é de %3, há %4.")
                  .arg(l.loja)
                  .arg(l.naoLidos)
                  .arg(common::formatShortDateTime(l.maisAntigoNaoLido),
                       app::idadeTexto(l.idadeMaisAntigoSegundos));
  } else {
    linhas << QStringLiteral("Loja %1: nenhum cupom não lido.").arg(l.loja);
  }
  if (l.emAtraso) {
    linhas << QStringLiteral("Em atraso: o cupom não lido mais antigo passou do limite de %1 minutos.")
                  .arg(limiteAtrasoMinutos);
  }
  if (l.retidos > 0) {
    // Each held coupon's reason is cut to 120 characters so one long error cannot stretch the
    // tooltip.
    linhas << QStringLiteral("%1 cupom(ns) retido(s), deixado(s) sem ler após falhas:").arg(l.retidos);
    for (const app::CupomRetidoStatus& r : l.cuponsRetidos) {
      linhas << QStringLiteral("  PDV %1, cupom %2, %3, %4 tentativa(s): %5")
                    .arg(r.pdv)
                    .arg(r.cupom)
                    .arg(common::formatShortDateTime(r.dataProc))
                    .arg(r.tentativas)
                    .arg(r.motivo.left(120));
    }
    // retidos can exceed the coupons listed in the report; with 5 held and 3 listed this adds "e
    // mais 2."
    if (l.retidos > l.cuponsRetidos.size()) {
      linhas << QStringLiteral("  e mais %1.").arg(l.retidos - l.cuponsRetidos.size());
    }
    linhas << QStringLiteral("Veja \"Cupons retidos\" na aba Principal.");
  }
  return linhas.join(QLatin1Char('\n'));
}

QString textoPassagemStatus(const app::RelatorioStatus& r) {
  QString texto = QStringLiteral("Última passagem: %1 (%2), lote %3, avançados %4")
                      .arg(quando(r.inicio), segundos(r.duracaoMs))
                      .arg(r.lote)
                      .arg(r.avancados);
  // Marks a pass that did not run to the end.
  if (!r.completa) texto += QStringLiteral(" (interrompida)");
  return texto;
}

// Fixed 22-pixel height. The store frames go in lojasLayout_ on the left, and the stretch pushes
// the pass and reconnection labels to the right edge.
StatusStrip::StatusStrip(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("pnlStatus"));
  setFrameShape(QFrame::StyledPanel);
  setFixedHeight(22);
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(4, 1, 4, 1);
  h->setSpacing(6);
  lojasLayout_ = new QHBoxLayout;
  lojasLayout_->setSpacing(4);
  h->addLayout(lojasLayout_);
  h->addStretch(1);
  // Placeholder text shown until the first call to mostra replaces it.
  lblPassagem = rotulo(QStringLiteral("Aguardando a primeira passagem"), this);
  lblPassagem->setObjectName(QStringLiteral("lblPassagem"));
  lblPassagem->setStyleSheet(QStringLiteral("color: #708090;"));
  lblReconexoes = rotulo(QString(), this);
  lblReconexoes->setObjectName(QStringLiteral("lblReconexoes"));
  lblReconexoes->setStyleSheet(QStringLiteral("color: #708090;"));
  h->addWidget(lblPassagem);
  h->addWidget(lblReconexoes);
}

// The frame is named "lblLoja" plus the code and carries the code and alert flag as properties.
// Only a store needing attention gets the warning icon and the alert style.
QFrame* StatusStrip::novaLoja(const app::LojaStatus& l, int limiteAtrasoMinutos) {
  auto* chip = new QFrame(this);
  chip->setObjectName(QStringLiteral("lblLoja%1").arg(l.loja));
  chip->setProperty(kPropriedadeLoja, l.loja);
  chip->setProperty(kPropriedadeAlerta, l.precisaAtencao());
  auto* h = new QHBoxLayout(chip);
  h->setContentsMargins(3, 0, 3, 0);
  h->setSpacing(3);
  if (l.precisaAtencao()) {
    auto* icone = new QLabel(chip);
    icone->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(14, 14));
    h->addWidget(icone);
  }
  auto* texto = rotulo(textoLojaStatus(l), chip);
  texto->setObjectName(QStringLiteral("texto"));
  h->addWidget(texto);
  chip->setStyleSheet((l.precisaAtencao() ? kAlerta : kNormal).arg(chip->objectName()));
  chip->setToolTip(dicaLojaStatus(l, limiteAtrasoMinutos));
  return chip;
}

// removeWidget plus deleteLater: the old frames leave the layout now but are freed only when
// control returns to the event loop, so none is deleted while Qt may still be using it.
void StatusStrip::mostra(const app::RelatorioStatus& r) {
  for (QFrame* chip : lojas_) {
    lojasLayout_->removeWidget(chip);
    chip->deleteLater();
  }
  lojas_.clear();

  // The stores that need the operator come first, so a long list never hides them.
  QList<app::LojaStatus> ordem;
  for (const app::LojaStatus& l : r.lojas) {
    if (l.precisaAtencao()) ordem << l;
  }
  for (const app::LojaStatus& l : r.lojas) {
    if (!l.precisaAtencao()) ordem << l;
  }
  // With more stores than kLojasVisiveis (4), one slot goes to the "+N" frame: 6 stores give 3
  // chips and "+3 loja(s)", while exactly 4 stores give 4 chips and no extra frame.
  const int visiveis = ordem.size() > kLojasVisiveis ? kLojasVisiveis - 1 : int(ordem.size());
  for (int i = 0; i < visiveis; ++i) {
    QFrame* chip = novaLoja(ordem.at(i), r.limiteAtrasoMinutos);
    lojasLayout_->addWidget(chip);
    lojas_ << chip;
  }
  if (ordem.size() > visiveis) {
    auto* resto = new QFrame(this);
    resto->setObjectName(QStringLiteral("lblOutrasLojas"));
    auto* h = new QHBoxLayout(resto);
    h->setContentsMargins(3, 0, 3, 0);
    // The "+N" frame turns to the alert style if any hidden store needs attention, and its tooltip
    // lists the one-line text of every hidden store.
    bool alerta = false;
    QStringList dicas;
    for (int i = visiveis; i < ordem.size(); ++i) {
      alerta = alerta || ordem.at(i).precisaAtencao();
      dicas << textoLojaStatus(ordem.at(i));
    }
    h->addWidget(rotulo(QStringLiteral("+%1 loja(s)").arg(ordem.size() - visiveis), resto));
    resto->setProperty(kPropriedadeAlerta, alerta);
    resto->setStyleSheet((alerta ? kAlerta : kNormal).arg(resto->objectName()));
    resto->setToolTip(dicas.join(QLatin1Char('\n')));
    lojasLayout_->addWidget(resto);
    lojas_ << resto;
  }
  // Shown only when the report has no stores at all. The error frame below can appear together
  // with the store frames.
  if (ordem.isEmpty()) {
    auto* nada = new QFrame(this);
    nada->setObjectName(QStringLiteral("lblSemPendencias"));
    auto* h = new QHBoxLayout(nada);
    h->setContentsMargins(3, 0, 3, 0);
    h->addWidget(rotulo(QStringLiteral("Nenhum cupom não lido"), nada));
    lojasLayout_->addWidget(nada);
    lojas_ << nada;
  }
  if (!r.erro.isEmpty()) {
    auto* erro = new QFrame(this);
    erro->setObjectName(QStringLiteral("lblErroStatus"));
    auto* h = new QHBoxLayout(erro);
    h->setContentsMargins(3, 0, 3, 0);
    h->addWidget(rotulo(QStringLiteral("Erro ao contar os cupons"), erro));
    erro->setProperty(kPropriedadeAlerta, true);
    erro->setStyleSheet(kAlerta.arg(erro->objectName()));
    erro->setToolTip(r.erro);
    lojasLayout_->addWidget(erro);
    lojas_ << erro;
  }

  lblPassagem->setText(textoPassagemStatus(r));
  lblPassagem->setToolTip(QStringLiteral("Versão %1; situação gerada em %2.")
                              .arg(r.versao, common::formatShortDateTime(r.gerado)));
  lblReconexoes->setText(QStringLiteral("Reconexões hoje: %1").arg(r.reconexoesHoje));
  // The reconnection count turns red once there has been at least one reconnection today.
  lblReconexoes->setStyleSheet(r.reconexoesHoje > 0 ? QStringLiteral("color: #a61b1b;")
                                                    : QStringLiteral("color: #708090;"));
}

QFrame* StatusStrip::loja(int codigo) const {
  for (QFrame* chip : lojas_) {
    // The isValid test keeps a code of 0 from matching the "+N", no-pending and error frames. They
    // have no code property, and toInt() on a missing property returns 0.
    if (chip->property(kPropriedadeLoja).toInt() == codigo && chip->property(kPropriedadeLoja).isValid()) {
      return chip;
    }
  }
  return nullptr;
}

// Empty when the store has no frame of its own, for example when it is folded into the "+N" frame.
// The text comes from the child label named "texto" that novaLoja creates.
QString StatusStrip::textoLoja(int codigo) const {
  QFrame* chip = loja(codigo);
  if (!chip) return QString();
  auto* texto = chip->findChild<QLabel*>(QStringLiteral("texto"));
  return texto ? texto->text() : QString();
}

// False when the store has no frame of its own, even if the "+N" frame it falls under is in alert.
bool StatusStrip::emAlerta(int codigo) const {
  QFrame* chip = loja(codigo);
  return chip && chip->property(kPropriedadeAlerta).toBool();
}

}  // namespace pulso::ui
