#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <atomic>
#include <optional>

namespace pulso {
class OperatorUi;
}
namespace pulso::db {
class ErpDataModule;
}

namespace pulso::log {

class ConnectionGuard;
class DebugTrace;

// Occurrence kinds (NUM_TIPO of TAB_OCORRENCIA_ONLINE).
enum OccurrenceKind : int {
  kSemClassificacao = 0,
  kAvisoPulso = 1,
  kErroPulso = 2,
  kAvisoFrente = 3,
  kErroFrente = 4,
};

// One occurrence as the ERP stores it. Unset fields are what most occurrences carry: no
// store, register or coupon, the current time, an error with the connection test.
struct Occurrence {
  int loja = 0;
  QDateTime data = QDateTime::currentDateTime();  // the coupon's movement date, or now
  int pdv = 0;
  int cupom = 0;
  QString titulo{};
  QString texto{};
  QString mensagem{};  // the failure's own text
  QString sql{};       // the statement, after the last debug step
  int tipo = kErroPulso;
  bool verificaConexao = true;
  // Written once per store and day; the same occurrence again (title, text and message) only
  // adds to its count, so that what every coupon of every pass would repeat does not bury the
  // log.
  bool agrupa = false;
  // A failure the step got past by itself (it tried again and went through): it does not fail
  // the coupon being posted.
  bool superada = false;
};

// The two recorders of the ERP database: occurrences (HandleError) and operational log lines
// (registraLogOnline). Neither passes a failure on to its caller.
class Recorder {
 public:
  Recorder(db::ErpDataModule& erp, DebugTrace& debug, OperatorUi& ui);

  void setConnectionGuard(ConnectionGuard* guard) { guard_ = guard; }

  // Writes one occurrence (TAB_OCORRENCIA_ONLINE); with the connection test on, a lost
  // connection is waited for first. Never passes a failure on.
  int HandleError(const Occurrence& o);
  // The occurrence of a routine that failed outside any coupon: store, PDV and coupon 0, the
  // current time, "Erro: " + the failure's text, kind 2, with the connection test.
  int registraFalha(const QString& AStmtTitulo, const QString& AStmtText, const std::exception& e);
  // The same under the routine's own name: title = the name, text "Erro na procedure " or
  // "Erro na function " + the name. A routine's failure handler is this one line.
  int falhaNaProcedure(const QString& rotina, const std::exception& e);
  int falhaNaFunction(const QString& rotina, const std::exception& e);

  void registraLogOnline(int pLoja, int pIndice, int pTipoLog, int pPDV, const QString& pUsuario,
                         const QString& pMensagem, const QDate& pDataMR);

  std::atomic<int> occurrenceCount{0};

  // The coupon being posted. Occurrences recorded meanwhile with no coupon name it, and the
  // errors among them (kind 2, not got past) are its failures: a coupon with a failure is not
  // marked read, since part of it would be missing for good.
  void iniciaCupom(int loja, int pdv, int cupom);
  void terminaCupom();
  int falhasDoCupom() const { return falhasDoCupom_; }
  // "title: message" of the first failure since iniciaCupom.
  const QString& primeiraFalhaDoCupom() const { return primeiraFalha_; }

  // While one of these lives, recording does not ask for the occurrence list to be read
  // again. The list's own refresh records its failures under it, so a refresh that keeps
  // failing cannot set off another refresh.
  class RefreshSuppressor {
   public:
    explicit RefreshSuppressor(Recorder& recorder) : recorder_(recorder) { ++recorder_.suppressRefresh_; }
    ~RefreshSuppressor() { --recorder_.suppressRefresh_; }
    RefreshSuppressor(const RefreshSuppressor&) = delete;
    RefreshSuppressor& operator=(const RefreshSuppressor&) = delete;

   private:
    Recorder& recorder_;
  };

 private:
  void refreshOccurrences();

  db::ErpDataModule& erp_;
  DebugTrace& debug_;
  OperatorUi& ui_;
  ConnectionGuard* guard_ = nullptr;
  std::atomic<int> suppressRefresh_{0};

  struct Cupom {
    int loja = 0;
    int pdv = 0;
    int cupom = 0;
  };
  std::optional<Cupom> cupomEmCurso_;
  int falhasDoCupom_ = 0;
  QString primeiraFalha_;

  // Folded occurrences of the day: the moment the row was written and how many it stands for.
  struct Agrupada {
    QDateTime gravada;
    int vezes = 0;
  };
  QHash<QString, Agrupada> agrupadas_;
  bool somaAgrupada(const Occurrence& o);
};

// CR LF pairs become one blank; lone CR or LF characters stay.
QString foldLineBreaks(const QString& text);

}  // namespace pulso::log
