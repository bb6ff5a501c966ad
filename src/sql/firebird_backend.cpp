// Our own Firebird session over the client library's ISC API (see DESIGN.md for why not
// QIBASE): read-committed transactions with an optional lock timeout, EXECUTE PROCEDURE run
// exactly once, strict parameter conversion, and lost sessions reported as such.
//
// Statements are prepared once per attachment and kept (by text) for as long as it lives.
// A query run outside any transaction reads through one read-only read-committed transaction
// that stays open: it sees what is committed at each statement, exactly as a transaction of
// its own would, without the two page writes that starting and committing one cost the
// engine on a database with forced writes. The engine lets such a transaction stay open
// without holding back garbage collection. Everything else (writes, procedures, a query
// inside the caller's transaction) runs as before.
#include "sql/firebird_backend.h"

#include <QByteArray>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sql/db_error.h"
#include "sql/firebird_admin.h"
#include "sql/firebird_api.h"
#include "sql/firebird_sqlda.h"
#include "sql/firebird_status.h"
#include "sql/firebird_values.h"

namespace pulso::sql {
namespace {

using firebird::Api;
using firebird::RowBuffer;
using firebird::Sqlda;
using firebird::Status;

// Firebird character set ids that matter when reading texts back.
constexpr int kCharsetNone = 0;
// The byte-per-character widths in readValue depend on these ids: 4 for UTF8, 3 for UNICODE_FSS, 1
// otherwise.
constexpr int kCharsetOctets = 1;
constexpr int kCharsetUnicodeFss = 3;
constexpr int kCharsetUtf8 = 4;

// Statements kept prepared per attachment; beyond this the cache starts over.
constexpr std::size_t kStatementCacheLimit = 128;
// Blob segments are written in pieces of this size (a segment length is 16 bits).
constexpr int kBlobSegment = 32 * 1024;

// Wraps loadApi so that a fallback is written to the log once per call, naming the configured
// library, the reason and the library actually used. When nothing usable loads, the DbError from
// loadApi passes through.
const Api& loadClient(const QString& configured, const LogSink& log) {
  QString note;
  const Api& api = firebird::loadApi(configured, &note);
  if (!note.isEmpty() && log) {
    const QString shown = configured.trimmed().isEmpty() ? QStringLiteral("(vazia)") : configured.trimmed();
    log(QStringLiteral("Biblioteca cliente do Firebird \"%1\" não carregou (%2); usando %3")
            .arg(shown, note, api.libraryName));
  }
  return api;
}

// A DPB string item is the tag, one length byte, then the bytes, which is why values are clipped
// to 255. Empty values are left out entirely. So with no role configured there is no role tag, and
// with an empty charset (probes, admin calls) there is no lc_ctype tag.
void appendDpbString(QByteArray& dpb, char tag, const QByteArray& value) {
  if (value.isEmpty()) return;
  const QByteArray clipped = value.left(255);
  dpb.append(tag);
  dpb.append(static_cast<char>(clipped.size()));
  dpb.append(clipped);
}

// A DPB integer item is the tag, the length 4, then the value little-endian. For example, dialect
// 3 becomes tag, 04, 03 00 00 00.
void appendDpbInt(QByteArray& dpb, char tag, quint32 value) {
  dpb.append(tag);
  dpb.append(char{4});
  for (int i = 0; i < 4; ++i) dpb.append(static_cast<char>((value >> (8 * i)) & 0xff));
}

// Reads `length` bytes little-endian from an info reply. For example, bytes 05 00 give 5.
int littleEndian(const char* p, int length) {
  int value = 0;
  for (int i = 0; i < length; ++i) value |= (static_cast<unsigned char>(p[i]) << (8 * i));
  return value;
}

// A local file path as opposed to "host:path" or "host/port:path".
bool isLocalPath(const QString& database) {
  // For example, "/data/x.fdb" and "C:\data\x.fdb" are local, "db.fdb" is local because it has no
  // colon, and "srv:/data/x.fdb" is remote.
  if (database.startsWith(u'/')) return true;
  static const QRegularExpression windowsDrive(QStringLiteral("^[A-Za-z]:[\\\\/]"));
  if (windowsDrive.match(database).hasMatch()) return true;
  return !database.contains(u':');
}

QString quoted(const QString& text) {
  QString escaped = text;
  // Doubles each single quote for a SQL literal, so a'b becomes 'a''b'.
  escaped.replace(u'\'', QStringLiteral("''"));
  return u'\'' + escaped + u'\'';
}

// "host/port:path" or "host:path" as host and port (3050 when none is written).
struct ServerAddress {
  QString host;
  int port = 3050;
};

ServerAddress serverAddress(const QString& database) {
  ServerAddress address;
  // For "srv/3051:/data/x.fdb" the host part is "srv/3051", giving host "srv" and port 3051. A
  // bracketed host is searched for its colon only after the closing bracket.
  const qsizetype colon = database.indexOf(u':', database.startsWith(u'[') ? database.indexOf(u']') : 0);
  QString host = database.left(colon);
  if (const qsizetype slash = host.lastIndexOf(u'/'); slash >= 0) {
    bool ok = false;
    const int port = host.mid(slash + 1).toInt(&ok);
    if (ok) address.port = port;
    host = host.left(slash);
  }
  address.host = host;
  return address;
}

// Watches the calls a session makes to its server. The client library waits for a reply
// without limit, so a server that stops answering (a stopped process, a dead link with the
// socket still open) would hold the service forever and deaf to everything. Past the bound,
// a fresh connection to the same database tells a slow statement (the server answers: the
// call goes on waiting, watched again) from a server that no longer answers (the session's
// link is closed from here, so the waiting call fails as a lost connection).
class SessionWatchdog {
 public:
  using Probe = std::function<bool(int timeoutSeconds)>;

  // thread_ is the last member declared, so it starts only after every other member, including the
  // mutex and the state it reads, has been initialized.
  SessionWatchdog(const Api& api, int boundSeconds, int probeSeconds, Probe probe)
      : api_(api),
        bound_(boundSeconds),
        probeSeconds_(probeSeconds),
        probe_(std::move(probe)),
        thread_([this] { run(); }) {}

  // A probe already running finishes before join returns, because the thread rechecks stop_ only
  // after retaking the lock.
  ~SessionWatchdog() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  // Calls nest (a statement begins and commits its own transaction); each one that starts
  // counts as a sign of life and starts the wait afresh.
  void enter(isc_db_handle db) {
    std::lock_guard lock(mutex_);
    ++depth_;
    db_ = db;
    ++generation_;
    // The probe must finish inside the bound, so waiting starts it that much earlier. For example,
    // a bound of 60 s with a 15 s probe starts the probe after 45 s without a new call.
    deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(bound_ - probeSeconds_);
    wake_.notify_all();
  }

  void leave() {
    std::lock_guard lock(mutex_);
    if (depth_ > 0) --depth_;
    // The change of generation when the outermost call ends wakes run() out of its timed wait, so
    // a finished call is never probed.
    if (depth_ == 0) ++generation_;
  }

  // True once (and cleared by the call) when the last call's session was closed from here.
  bool takeAborted() {
    std::lock_guard lock(mutex_);
    return std::exchange(aborted_, false);
  }

  int boundSeconds() const { return bound_; }

 private:
  // Each pass watches one generation, meaning the calls since the last enter. A new enter, or the
  // end of the outermost call, changes the generation and restarts the pass.
  void run() {
    std::unique_lock lock(mutex_);
    quint64 closed = 0;  // the generation whose session was closed from here
    while (!stop_) {
      const quint64 watched = generation_;
      // Idle, or the session of this generation was already closed: sleep until a new call starts,
      // so one stuck call is cancelled at most once.
      if (depth_ == 0 || watched == closed) {
        wake_.wait(lock, [&] { return stop_ || (depth_ > 0 && generation_ != watched); });
        continue;
      }
      // The predicate is true when the generation changed before the deadline, so the watched call
      // made progress or ended.
      if (wake_.wait_until(lock, deadline_, [&] { return stop_ || generation_ != watched; })) continue;
      // The probe may take probeSeconds, so it runs without the lock and enter and leave are never
      // blocked by it.
      lock.unlock();
      const bool answers = probe_(probeSeconds_);
      lock.lock();
      // While the probe ran, the call may have ended or a new one may have started, so its result
      // applies only if the same call is still waiting.
      if (stop_ || depth_ == 0 || generation_ != watched) continue;
      if (answers) {
        deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(bound_ - probeSeconds_);
        continue;
      }
      Status status;
      isc_db_handle db = db_;
      // Closes the session's link from this thread, so the call blocked in the client library
      // returns with an error. aborted_ lets fail() report that error as a server that stopped
      // answering.
      if (api_.cancel_operation) api_.cancel_operation(status.get(), &db, fb_cancel_abort);
      aborted_ = true;
      closed = watched;
    }
  }

  const Api& api_;
  const int bound_;
  const int probeSeconds_;
  Probe probe_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  int depth_ = 0;
  bool aborted_ = false;
  quint64 generation_ = 0;
  isc_db_handle db_ = 0;
  std::chrono::steady_clock::time_point deadline_;
  std::thread thread_;
};

// Marks one call to the server for the watchdog, when there is one.
class Watched {
 public:
  // RAII pair of enter and leave, so the watchdog sees a call end even when it throws. A null
  // watchdog makes it a no-op.
  Watched(SessionWatchdog* watchdog, isc_db_handle db) : watchdog_(watchdog) {
    if (watchdog_) watchdog_->enter(db);
  }
  ~Watched() {
    if (watchdog_) watchdog_->leave();
  }
  Watched(const Watched&) = delete;
  Watched& operator=(const Watched&) = delete;

 private:
  SessionWatchdog* watchdog_;
};

class FirebirdBackend final : public Backend {
 public:
  FirebirdBackend(FirebirdSettings settings, LogSink log)
      : settings_(std::move(settings)), log_(std::move(log)) {}
  ~FirebirdBackend() override { close(); }

  void open() override;
  void close() noexcept override;
  bool isOpen() const override { return db_ != 0; }
  bool inTransaction() const override { return tr_ != 0; }
  void begin() override;
  void commit() override;
  void rollback() override;
  ResultData execute(const QString& sql, const QVariantList& params) override;
  QString describe() const override { return QStringLiteral("Firebird ") + settings_.database; }

 private:
  // One prepared statement with its descriptors, kept in cache_ and reused on every run of the
  // same text.
  struct Prepared {
    isc_stmt_handle handle = 0;
    int type = 0;
    // A query that tried to write (a selectable procedure that changes data) runs in a
    // transaction of its own from then on.
    bool writes = false;
    Sqlda in;
    Sqlda out;
    RowBuffer outBuffer;
    // bindOne rewrites the type and length of each input XSQLVAR on every bind. This copy lets
    // bind start each run from the engine's own description.
    std::vector<XSQLVAR> described;  // the parameters as the engine described them
    QStringList columns;
  };

  // Binding storage that must outlive the execute call.
  struct Bound {
    std::vector<QByteArray> data;
    std::vector<ISC_SHORT> indicators;
  };

  [[noreturn]] void fail(Status& status, DbError::Kind fallback = DbError::Kind::Other);
  void ensureOpen() const;
  void markLost() noexcept;
  Prepared& prepare(const QString& sql);
  std::unique_ptr<Prepared> prepareNew(const QByteArray& text);
  void freeStatement(isc_stmt_handle& handle, unsigned short option) noexcept;
  void clearCache() noexcept;
  ResultData run(const QString& sql, const QVariantList& params);
  // The read-only transaction for queries outside any transaction; started when first needed.
  void startReader();
  void endReader() noexcept;
  bool readsAlone(const QString& sql) const;
  void bind(Prepared& p, const QVariantList& params, Bound& bound);
  void bindOne(XSQLVAR& v, const QVariant& value, QByteArray& data, ISC_SHORT& indicator);
  void bindText(XSQLVAR& v, QByteArray bytes, QByteArray& data);
  ISC_QUAD writeBlob(const QByteArray& bytes);
  QByteArray readBlob(ISC_QUAD id);
  QVariantList readRow(const Prepared& p);
  QVariant readValue(const XSQLVAR& v);
  QString decodeText(const char* data, int length) const;
  int statementType(isc_stmt_handle& handle);
  qint64 recordsAffected(isc_stmt_handle& handle);

  FirebirdSettings settings_;
  LogSink log_;
  const Api* api_ = nullptr;
  isc_db_handle db_ = 0;
  isc_tr_handle tr_ = 0;
  isc_tr_handle reader_ = 0;
  // The transaction statements run in: the caller's (tr_), or the reader while a query runs
  // through it.
  isc_tr_handle* work_ = &tr_;
  // Keyed by the exact statement text, so texts that differ only in spacing or case are prepared
  // separately.
  std::unordered_map<QString, std::unique_ptr<Prepared>> cache_;
  // True when the connection charset is empty, UTF8, UNICODE_FSS or NONE. Texts are then read as
  // UTF-8; otherwise they go through a decoder for the configured charset.
  bool utf8_ = true;
  std::unique_ptr<SessionWatchdog> watchdog_;
  SessionWatchdog* watch() const { return watchdog_.get(); }
};

// Turns the status into a DbError and always throws. If the watchdog closed the session, the
// message is reworded to name the server, the port and the bound, and the kind becomes
// ConnectionLost. A lost session is released through markLost before the throw.
void FirebirdBackend::fail(Status& status, DbError::Kind fallback) {
  DbError error = firebird::statusError(*api_, status.get(), fallback);
  if (watchdog_ && watchdog_->takeAborted()) {
    const ServerAddress address = serverAddress(settings_.database);
    error = DbError(
        QStringLiteral("O servidor Firebird %1, porta %2, parou de responder: nenhuma resposta em %3 s; "
                       "sessão encerrada (%4)")
            .arg(address.host)
            .arg(address.port)
            .arg(watchdog_->boundSeconds())
            .arg(error.message()),
        DbError::Kind::ConnectionLost, error.sqlCode());
  }
  if (error.kind() == DbError::Kind::ConnectionLost) markLost();
  throw error;
}

// A closed backend is reported as ConnectionLost, so callers treat it like a session that dropped.
void FirebirdBackend::ensureOpen() const {
  if (!db_)
    throw DbError(QStringLiteral("Firebird: conexão fechada (%1)").arg(settings_.database),
                  DbError::Kind::ConnectionLost);
}

// Every status here is ignored: the session is already gone and only local handles remain to be
// released.
void FirebirdBackend::markLost() noexcept {
  // The session is gone: release what the client library still holds and forget the handles,
  // so isOpen() tells the truth before anyone calls close().
  Status status;
  for (auto& [text, prepared] : cache_) {
    if (prepared->handle) api_->dsql_free_statement(status.get(), &prepared->handle, DSQL_drop);
  }
  cache_.clear();
  if (tr_) api_->rollback_transaction(status.get(), &tr_);
  tr_ = 0;
  if (reader_) api_->rollback_transaction(status.get(), &reader_);
  reader_ = 0;
  if (db_) api_->detach_database(status.get(), &db_);
  db_ = 0;
}

// Builds the attach parameters: the version byte, then user, password, role, charset and dialect.
// The connect timeout is added only for a remote database with a positive setting.
QByteArray connectDpb(const FirebirdSettings& settings, const QString& charset) {
  QByteArray dpb;
  dpb.append(static_cast<char>(isc_dpb_version1));
  appendDpbString(dpb, isc_dpb_user_name, settings.user.toUtf8());
  appendDpbString(dpb, isc_dpb_password, settings.password.toUtf8());
  appendDpbString(dpb, isc_dpb_sql_role_name, settings.role.toUtf8());
  appendDpbString(dpb, isc_dpb_lc_ctype, charset.toLatin1());
  appendDpbInt(dpb, isc_dpb_sql_dialect, static_cast<quint32>(settings.dialect));
  if (!isLocalPath(settings.database) && settings.connectTimeoutSeconds > 0) {
    appendDpbInt(dpb, isc_dpb_connect_timeout, static_cast<quint32>(settings.connectTimeoutSeconds));
  }
  return dpb;
}

void FirebirdBackend::open() {
  // Opening twice is a no-op, and the client library is resolved once per backend.
  if (db_) return;
  if (!api_) api_ = &loadClient(settings_.clientLibrary, log_);
  const QString charset = settings_.charset.trimmed().toUpper();
  utf8_ = charset.isEmpty() || charset == u"UTF8" || charset == u"UNICODE_FSS" || charset == u"NONE";

  QByteArray dpb = connectDpb(settings_, charset);

  const QByteArray path = settings_.database.toUtf8();
  Status status;
  isc_db_handle handle = 0;
  const auto started = std::chrono::steady_clock::now();
  // The attach goes into a local handle; db_ is set only after success, so isOpen() stays false on
  // failure.
  api_->attach_database(status.get(), 0, path.constData(), &handle, static_cast<short>(dpb.size()),
                        dpb.constData());
  // Overwrites the buffer holding the password right after the attach, whether it succeeded or
  // not.
  dpb.fill('\0');  // the password does not linger in memory longer than needed
  if (status.failed()) {
    DbError error = firebird::statusError(*api_, status.get(), DbError::Kind::ConnectFailed);
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    const int bound = settings_.connectTimeoutSeconds;
    // The client library reports a server that never answered as "connection rejected by
    // remote interface", which sends the reader looking for a refusal that never happened.
    if (!isLocalPath(settings_.database) && bound > 0 && waited.count() >= bound * 1000 - 500) {
      const ServerAddress address = serverAddress(settings_.database);
      throw DbError(QStringLiteral("O servidor Firebird %1, porta %2, não respondeu ao pedido de conexão: "
                                   "esperou %3 s (%4)")
                        .arg(address.host)
                        .arg(address.port)
                        .arg(QString::number(static_cast<double>(waited.count()) / 1000.0, 'f', 1))
                        .arg(error.message()),
                    DbError::Kind::ConnectFailed, error.sqlCode());
    }
    throw error;
  }
  db_ = handle;
  // Only for a remote database with a positive session timeout. The watchdog is created once per
  // backend and is kept across close and open.
  if (!isLocalPath(settings_.database) && settings_.sessionTimeoutSeconds > 0 && !watchdog_) {
    const int bound = settings_.sessionTimeoutSeconds;
    // The check itself must fit inside the bound.
    const int probe =
        std::clamp(bound / 4, 1, settings_.connectTimeoutSeconds > 0 ? settings_.connectTimeoutSeconds : 15);
    FirebirdSettings probeSettings = settings_;
    const Api* api = api_;
    watchdog_ = std::make_unique<SessionWatchdog>(
        *api_, bound, std::min(probe, std::max(0, bound - 1)),
        [api, probeSettings](int timeoutSeconds) mutable {
          probeSettings.connectTimeoutSeconds = std::max(1, timeoutSeconds);
          QByteArray probeDpb = connectDpb(probeSettings, QString());
          const QByteArray probePath = probeSettings.database.toUtf8();
          Status probeStatus;
          isc_db_handle probeHandle = 0;
          api->attach_database(probeStatus.get(), 0, probePath.constData(), &probeHandle,
                               static_cast<short>(probeDpb.size()), probeDpb.constData());
          probeDpb.fill('\0');
          if (probeStatus.failed()) return false;
          Status ignored;
          api->detach_database(ignored.get(), &probeHandle);
          return true;
        });
  }
}

// Never throws, and all errors are ignored. Prepared statements go first, then the reader, then
// any open transaction, which is rolled back, and the attachment last.
void FirebirdBackend::close() noexcept {
  if (!api_) return;
  Watched watched(db_ ? watch() : nullptr, db_);
  clearCache();
  endReader();
  Status status;
  if (tr_) api_->rollback_transaction(status.get(), &tr_);
  tr_ = 0;
  if (db_) api_->detach_database(status.get(), &db_);
  db_ = 0;
}

// Starts the caller's transaction. Read-committed record-version transactions see each statement's
// latest committed rows. settings_.readOnly makes the transaction read-only.
void FirebirdBackend::begin() {
  ensureOpen();
  if (tr_) throw DbError(QStringLiteral("Firebird: já existe uma transação ativa"));
  QByteArray tpb;
  tpb.append(static_cast<char>(isc_tpb_version3));
  tpb.append(static_cast<char>(settings_.readOnly ? isc_tpb_read : isc_tpb_write));
  tpb.append(static_cast<char>(isc_tpb_read_committed));
  tpb.append(static_cast<char>(isc_tpb_rec_version));
  // A zero lock timeout means nowait, so a lock conflict fails at once. A negative value waits
  // without limit. A positive one waits that many seconds; for example, 5 is sent as the timeout
  // tag, 04, 05 00 00 00.
  if (settings_.lockTimeoutSeconds == 0) {
    tpb.append(static_cast<char>(isc_tpb_nowait));
  } else {
    tpb.append(static_cast<char>(isc_tpb_wait));
    if (settings_.lockTimeoutSeconds > 0) {
      tpb.append(static_cast<char>(isc_tpb_lock_timeout));
      tpb.append(char{4});
      const auto seconds = static_cast<quint32>(settings_.lockTimeoutSeconds);
      for (int i = 0; i < 4; ++i) tpb.append(static_cast<char>((seconds >> (8 * i)) & 0xff));
    }
  }
  Status status;
  isc_tr_handle handle = 0;
  Watched watched(watch(), db_);
  api_->start_transaction(status.get(), &handle, 1, &db_, static_cast<int>(tpb.size()), tpb.constData());
  if (status.failed()) fail(status);
  tr_ = handle;
}

void FirebirdBackend::commit() {
  ensureOpen();
  if (!tr_) throw DbError(QStringLiteral("Firebird: nenhuma transação ativa para confirmar"));
  Watched watched(watch(), db_);
  Status status;
  // On failure tr_ keeps its handle unless fail() found the session lost, so a rollback can still
  // follow.
  api_->commit_transaction(status.get(), &tr_);
  if (status.failed()) fail(status);
  tr_ = 0;
}

void FirebirdBackend::rollback() {
  // With no transaction or no session there is nothing to undo, so this returns without error.
  if (!tr_ || !db_) return;
  Watched watched(watch(), db_);
  Status status;
  api_->rollback_transaction(status.get(), &tr_);
  if (status.failed()) {
    DbError error = firebird::statusError(*api_, status.get());
    // If the session was lost, markLost releases everything. Otherwise the handle is forgotten
    // anyway and the error is still thrown.
    if (error.kind() == DbError::Kind::ConnectionLost) {
      markLost();
    } else {
      tr_ = 0;
    }
    throw error;
  }
  tr_ = 0;
}

void FirebirdBackend::startReader() {
  // The reader is read-only and nowait, with no lock timeout. Any write attempted through it
  // fails, which execute() catches by its code.
  const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                      isc_tpb_nowait};
  Status status;
  isc_tr_handle handle = 0;
  api_->start_transaction(status.get(), &handle, 1, &db_, static_cast<int>(sizeof tpb), tpb);
  if (status.failed()) fail(status);
  reader_ = handle;
}

// Commits the reader and rolls it back if the commit fails. Either way the handle is forgotten, so
// the next query starts a fresh reader.
void FirebirdBackend::endReader() noexcept {
  if (!reader_ || !api_) return;
  Status status;
  api_->commit_transaction(status.get(), &reader_);
  if (status.failed()) {
    Status ignored;
    api_->rollback_transaction(ignored.get(), &reader_);
  }
  reader_ = 0;
}

// Only a statement already prepared (its first run went through a transaction of its own) and
// known to be a plain query goes through the reader.
bool FirebirdBackend::readsAlone(const QString& sql) const {
  // A text seen for the first time is not in the cache, so its first run prepares it inside a
  // transaction of its own and only later runs go through the reader.
  const auto it = cache_.find(sql);
  if (it == cache_.end()) return false;
  const Prepared& p = *it->second;
  return p.type == isc_info_sql_stmt_select && !p.writes;
}

ResultData FirebirdBackend::execute(const QString& sql, const QVariantList& params) {
  ensureOpen();
  Watched watched(watch(), db_);
  // Only outside the caller's transaction. work_ is set back to tr_ on every exit path, so later
  // statements never land in the reader by mistake.
  if (!tr_ && readsAlone(sql)) {
    if (!reader_) startReader();
    work_ = &reader_;
    try {
      ResultData result = run(sql, params);
      work_ = &tr_;
      return result;
    } catch (const DbError& e) {
      work_ = &tr_;
      // Only -817, the update refused in a read-only transaction, on a session still open is
      // retried. Control then falls through and runs the statement in a transaction of its own
      // below.
      if (!db_ || e.sqlCode() != -817) throw;
      // "attempted update during read-only transaction": nothing was written; this query
      // runs in a transaction of its own, now and from now on.
      if (const auto it = cache_.find(sql); it != cache_.end()) it->second->writes = true;
    } catch (...) {
      work_ = &tr_;
      throw;
    }
  }
  // With no caller transaction, the statement gets its own: begin here, commit on success, roll
  // back on failure.
  const bool own = !tr_;
  if (own) begin();
  try {
    ResultData result = run(sql, params);
    // The statement may itself have been COMMIT or ROLLBACK, which clears tr_, so commit only what
    // is still open.
    if (own && tr_) commit();
    return result;
  } catch (...) {
    if (own && tr_ && db_) {
      Status status;
      // The rollback status is ignored so that the statement's own error is what propagates.
      api_->rollback_transaction(status.get(), &tr_);
      tr_ = 0;
    }
    throw;
  }
}

// DSQL_close only closes an open cursor and leaves the statement prepared for reuse. DSQL_drop
// releases it and zeroes the handle.
void FirebirdBackend::freeStatement(isc_stmt_handle& handle, unsigned short option) noexcept {
  if (!handle || !api_) return;
  Status status;
  api_->dsql_free_statement(status.get(), &handle, option);
  if (option == DSQL_drop) handle = 0;
}

void FirebirdBackend::clearCache() noexcept {
  for (auto& [text, prepared] : cache_) freeStatement(prepared->handle, DSQL_drop);
  cache_.clear();
}

// The info reply is the item byte, a 2-byte little-endian length and then the value. For example,
// bytes [item, 01, 00, 05] give statement type 5. A reply starting with another item gives 0.
int FirebirdBackend::statementType(isc_stmt_handle& handle) {
  const char items[] = {isc_info_sql_stmt_type};
  char buffer[16] = {};
  Status status;
  api_->dsql_sql_info(status.get(), &handle, sizeof items, items, sizeof buffer, buffer);
  if (status.failed()) fail(status);
  if (buffer[0] != isc_info_sql_stmt_type) return 0;
  const int length = littleEndian(buffer + 1, 2);
  return littleEndian(buffer + 3, length);
}

// The reply is isc_info_sql_records, its 2-byte length, then sub-items each made of an item byte,
// a 2-byte length and a count. Insert, update and delete counts are summed and other counts are
// skipped. A failed call returns -1.
qint64 FirebirdBackend::recordsAffected(isc_stmt_handle& handle) {
  const char items[] = {isc_info_sql_records};
  char buffer[64] = {};
  Status status;
  api_->dsql_sql_info(status.get(), &handle, sizeof items, items, sizeof buffer, buffer);
  if (status.failed() || buffer[0] != isc_info_sql_records) return -1;
  qint64 total = 0;
  const char* p = buffer + 3;
  const char* end = buffer + sizeof buffer;
  while (p < end && *p != isc_info_end) {
    const char item = *p++;
    const int length = littleEndian(p, 2);
    p += 2;
    const int count = littleEndian(p, length);
    p += length;
    if (item == isc_info_req_insert_count || item == isc_info_req_update_count ||
        item == isc_info_req_delete_count) {
      total += count;
    }
  }
  return total;
}

std::unique_ptr<FirebirdBackend::Prepared> FirebirdBackend::prepareNew(const QByteArray& text) {
  auto p = std::make_unique<Prepared>();
  Status status;
  // The statement handle belongs to the attachment and is not tied to one transaction. The prepare
  // itself uses work_.
  api_->dsql_allocate_statement(status.get(), &db_, &p->handle);
  if (status.failed()) fail(status);
  try {
    api_->dsql_prepare(status.get(), work_, &p->handle, 0, text.constData(),
                       static_cast<unsigned short>(settings_.dialect), p->out.get());
    if (status.failed()) fail(status);
    // The engine reports the real column count even when the descriptor is too small. The
    // descriptor then grows to that count and is described again. The same two steps follow for
    // the parameters.
    if (p->out.count() > p->out.capacity()) {
      p->out.resize(p->out.count());
      api_->dsql_describe(status.get(), &p->handle, SQLDA_VERSION1, p->out.get());
      if (status.failed()) fail(status);
    }
    api_->dsql_describe_bind(status.get(), &p->handle, SQLDA_VERSION1, p->in.get());
    if (status.failed()) fail(status);
    if (p->in.count() > p->in.capacity()) {
      p->in.resize(p->in.count());
      api_->dsql_describe_bind(status.get(), &p->handle, SQLDA_VERSION1, p->in.get());
      if (status.failed()) fail(status);
    }
    p->type = statementType(p->handle);
  } catch (...) {
    // On any failure the half-made statement is dropped, so no handle leaks outside the cache.
    freeStatement(p->handle, DSQL_drop);
    throw;
  }
  for (int i = 0; i < p->in.count(); ++i) p->described.push_back(p->in.var(i));
  for (int i = 0; i < p->out.count(); ++i) {
    const XSQLVAR& v = p->out.var(i);
    // The alias wins when present, so "SELECT A AS B" gives a column named B.
    const int length = v.aliasname_length > 0 ? v.aliasname_length : v.sqlname_length;
    const char* name = v.aliasname_length > 0 ? v.aliasname : v.sqlname;
    p->columns << QString::fromUtf8(name, length);
  }
  p->outBuffer.attach(p->out);
  return p;
}

FirebirdBackend::Prepared& FirebirdBackend::prepare(const QString& sql) {
  // The statement is prepared before the cache is trimmed, so a text that fails to prepare leaves
  // the cache as it was.
  if (auto it = cache_.find(sql); it != cache_.end()) return *it->second;
  auto prepared = prepareNew(sql.toUtf8());
  // At the limit the whole cache is dropped, not one entry. For example, the 129th distinct text
  // empties the cache and becomes its only entry.
  if (cache_.size() >= kStatementCacheLimit) clearCache();
  return *cache_.emplace(sql, std::move(prepared)).first->second;
}

ISC_QUAD FirebirdBackend::writeBlob(const QByteArray& bytes) {
  ISC_QUAD id{};
  isc_blob_handle blob = 0;
  Status status;
  // The blob is created in work_, the transaction of the running statement, and its id is then
  // bound as the parameter value.
  api_->create_blob2(status.get(), &db_, work_, &blob, &id, 0, nullptr);
  if (status.failed()) fail(status);
  // For example, 100000 bytes go out as three segments of 32768 and one of 1696. An empty value
  // creates an empty blob with no segments.
  for (qsizetype offset = 0; offset < bytes.size(); offset += kBlobSegment) {
    const auto length = static_cast<unsigned short>(std::min<qsizetype>(kBlobSegment, bytes.size() - offset));
    api_->put_segment(status.get(), &blob, length, bytes.constData() + offset);
    if (status.failed()) {
      Status ignored;
      api_->close_blob(ignored.get(), &blob);
      // The blob is closed before the throw, so no blob handle outlives the failure.
      fail(status);
    }
  }
  api_->close_blob(status.get(), &blob);
  if (status.failed()) fail(status);
  return id;
}

QByteArray FirebirdBackend::readBlob(ISC_QUAD id) {
  isc_blob_handle blob = 0;
  Status status;
  api_->open_blob2(status.get(), &db_, work_, &blob, &id, 0, nullptr);
  if (status.failed()) fail(status);
  QByteArray bytes;
  char buffer[kBlobSegment];
  for (;;) {
    unsigned short got = 0;
    const ISC_STATUS rc = api_->get_segment(status.get(), &blob, &got, sizeof buffer, buffer);
    // isc_segment means the buffer held only part of a segment, and the rest comes with the next
    // call. Both cases append what arrived, and isc_segstr_eof ends the read.
    if (rc == 0 || rc == isc_segment) {
      bytes.append(buffer, got);
    } else if (rc == isc_segstr_eof) {
      break;
    } else {
      Status ignored;
      api_->close_blob(ignored.get(), &blob);
      fail(status);
    }
  }
  api_->close_blob(status.get(), &blob);
  if (status.failed()) fail(status);
  return bytes;
}

void FirebirdBackend::bindText(XSQLVAR& v, QByteArray bytes, QByteArray& data) {
  // Longer texts are refused before reaching the engine, with the engine's own truncation message
  // and SQLCODE -802, so callers recognise it the same way.
  if (bytes.size() > 32765) {
    throw DbError(QStringLiteral("arithmetic exception, numeric overflow, or string truncation\r\n"
                                 "string right truncation"),
                  DbError::Kind::Other, -802);
  }
  const int type = v.sqltype & ~1;
  // A text sent for a non-text parameter is converted by the engine (dates, booleans), in the
  // connection's character set.
  if (type != SQL_TEXT && type != SQL_VARYING) v.sqlsubtype = 0;
  // The parameter is retyped as a nullable VARYING exactly as long as the text. The engine
  // converts it to the declared type.
  v.sqltype = SQL_VARYING | 1;
  v.sqllen = static_cast<ISC_SHORT>(bytes.size());
  // A VARYING value is a 2-byte little-endian length followed by the bytes. For example, "abc"
  // becomes 03 00 'a' 'b' 'c'.
  data = QByteArray(2, '\0') + bytes;
  data[0] = static_cast<char>(bytes.size() & 0xff);
  data[1] = static_cast<char>((bytes.size() >> 8) & 0xff);
}

void FirebirdBackend::bindOne(XSQLVAR& v, const QVariant& value, QByteArray& data, ISC_SHORT& indicator) {
  v.sqlind = &indicator;
  // The low bit marks the parameter nullable, so the engine reads the indicator set below.
  v.sqltype = static_cast<ISC_SHORT>(v.sqltype | 1);
  const int type = v.sqltype & ~1;
  const int typeId = value.typeId();
  // An invalid QDate, QDateTime or QTime is sent as NULL rather than as a bad date.
  bool isNull = value.isNull() || !value.isValid();
  if ((typeId == QMetaType::QDate && !value.toDate().isValid()) ||
      (typeId == QMetaType::QDateTime && !value.toDateTime().isValid()) ||
      (typeId == QMetaType::QTime && !value.toTime().isValid())) {
    isNull = true;
  }
  if (isNull || type == SQL_NULL) {
    indicator = isNull ? -1 : 0;
    // Even for NULL, sqldata points at zeroed storage the size of the type.
    data = QByteArray(static_cast<qsizetype>(RowBuffer::bytesFor(v)), '\0');
    return;
  }
  indicator = 0;
  const bool isText =
      typeId == QMetaType::QString || typeId == QMetaType::QByteArray || typeId == QMetaType::QChar;
  auto raw = [&data](const auto& number) {
    data = QByteArray(reinterpret_cast<const char*>(&number), sizeof number);
  };
  switch (type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
      // The value is scaled by the column's decimal places, then checked against the width of the
      // column's integer type before narrowing.
      const qint64 scaled = firebird::variantToScaled(value, -v.sqlscale);
      if (type == SQL_SHORT) {
        firebird::checkRange(scaled, -32768, 32767);
        raw(static_cast<qint16>(scaled));
      } else if (type == SQL_LONG) {
        firebird::checkRange(scaled, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
        raw(static_cast<qint32>(scaled));
      } else {
        raw(scaled);
      }
      return;
    }
    case SQL_FLOAT:
      raw(static_cast<float>(firebird::variantToDouble(value)));
      return;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      raw(firebird::variantToDouble(value));
      return;
    case SQL_TYPE_DATE:
      // A QDateTime sent to a DATE keeps only its date. A text breaks out of the switch and goes
      // through bindText, so the engine parses it.
      if (typeId == QMetaType::QDate || typeId == QMetaType::QDateTime) {
        raw(static_cast<ISC_DATE>(firebird::dateToIsc(value.toDate())));
        return;
      }
      break;
    case SQL_TYPE_TIME:
      if (typeId == QMetaType::QTime || typeId == QMetaType::QDateTime) {
        raw(static_cast<ISC_TIME>(firebird::timeToIsc(value.toTime())));
        return;
      }
      break;
    case SQL_TIMESTAMP:
      if (typeId == QMetaType::QDate || typeId == QMetaType::QDateTime) {
        // A QDate sent to a TIMESTAMP becomes that day at midnight.
        const QDateTime stamp =
            typeId == QMetaType::QDate ? QDateTime(value.toDate(), QTime(0, 0)) : value.toDateTime();
        ISC_TIMESTAMP ts;
        ts.timestamp_date = firebird::dateToIsc(stamp.date());
        ts.timestamp_time = firebird::timeToIsc(stamp.time());
        raw(ts);
        return;
      }
      break;
    case SQL_BOOLEAN:
      // Texts and dates fall through to bindText, so a text like 'true' is parsed by the engine.
      // Other values go through QVariant::toBool.
      if (!isText && typeId != QMetaType::QDate && typeId != QMetaType::QDateTime &&
          typeId != QMetaType::QTime) {
        raw(static_cast<FB_BOOLEAN>(value.toBool() ? FB_TRUE : FB_FALSE));
        return;
      }
      break;
    case SQL_BLOB: {
      // A QByteArray goes in byte for byte; anything else is first turned into text. The blob is
      // written before the statement runs and its id is bound.
      const QByteArray bytes =
          typeId == QMetaType::QByteArray ? value.toByteArray() : firebird::variantToText(value);
      raw(writeBlob(bytes));
      return;
    }
    default:
      break;
  }
  // Any other combination, including text columns and texts sent for numbers, goes as text.
  bindText(v, firebird::variantToText(value), data);
}

void FirebirdBackend::bind(Prepared& p, const QVariantList& params, Bound& bound) {
  const auto count = static_cast<qsizetype>(p.described.size());
  // The count must match the engine's description exactly; extra and missing values are both
  // refused.
  if (params.size() != count) {
    throw DbError(QStringLiteral("Firebird: o comando espera %1 parâmetro(s), recebeu %2")
                      .arg(count)
                      .arg(params.size()));
  }
  // Both vectors are sized before the loop and never grow inside it, so the sqldata and sqlind
  // pointers taken in the loop stay valid.
  bound.data.resize(static_cast<std::size_t>(count));
  bound.indicators.assign(static_cast<std::size_t>(count), 0);
  for (qsizetype i = 0; i < count; ++i) {
    const auto k = static_cast<std::size_t>(i);
    XSQLVAR& v = p.in.var(static_cast<int>(i));
    // Restores the engine's description before binding, since the previous run's bindOne may have
    // retyped this slot.
    v = p.described[k];
    bindOne(v, params[i], bound.data[k], bound.indicators[k]);
    v.sqldata = bound.data[k].data();
  }
}

QString FirebirdBackend::decodeText(const char* data, int length) const {
  if (utf8_) return QString::fromUtf8(data, length);
  // For a charset other than the UTF-8 ones, the configured name is handed to QStringDecoder. A
  // name it does not know falls back to Latin-1.
  QStringDecoder decoder(settings_.charset.toLatin1().constData());
  if (!decoder.isValid()) return QString::fromLatin1(data, length);
  return decoder.decode(QByteArrayView(data, length));
}

QVariant FirebirdBackend::readValue(const XSQLVAR& v) {
  // A nullable column with a negative indicator reads as a null QVariant.
  if ((v.sqltype & 1) && *v.sqlind < 0) return {};
  const char* data = v.sqldata;
  // A NUMERIC(15,2) column has sqlscale -2, so its stored integer is read with 2 decimal places.
  const int fraction = -v.sqlscale;
  auto get = [data](auto zero) {
    std::memcpy(&zero, data, sizeof zero);
    return zero;
  };
  switch (v.sqltype & ~1) {
    case SQL_TEXT: {
      const int charset = v.sqlsubtype & 0xff;
      // OCTETS data comes back as raw bytes, never decoded.
      if (charset == kCharsetOctets) return QByteArray(data, v.sqllen);
      QString text = decodeText(data, v.sqllen);
      // A multi-byte CHAR(n) comes padded to its byte length; it holds n characters.
      const int perChar = charset == kCharsetUtf8 ? 4 : charset == kCharsetUnicodeFss ? 3 : 1;
      // For example, a UTF8 CHAR(10) has sqllen 40, so the decoded text, padded with blanks, is
      // cut to 10 characters.
      if (perChar > 1 && charset != kCharsetNone) text.truncate(v.sqllen / perChar);
      return text;
    }
    case SQL_VARYING: {
      // The first 2 bytes of a VARYING value hold its length and the text follows them.
      const int length = get(qint16{}) & 0xffff;
      if ((v.sqlsubtype & 0xff) == kCharsetOctets) return QByteArray(data + 2, length);
      return decodeText(data + 2, length);
    }
    case SQL_SHORT:
      return firebird::scaledToVariant(get(qint16{}), fraction, false);
    case SQL_LONG:
      return firebird::scaledToVariant(get(qint32{}), fraction, false);
    case SQL_INT64:
      return firebird::scaledToVariant(get(qint64{}), fraction, true);
    case SQL_FLOAT:
      return static_cast<double>(get(float{}));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return get(double{});
    case SQL_TYPE_DATE:
      return firebird::iscToDate(get(ISC_DATE{}));
    case SQL_TYPE_TIME:
      return firebird::iscToTime(get(ISC_TIME{}));
    case SQL_TIMESTAMP: {
      const auto ts = get(ISC_TIMESTAMP{});
      return QDateTime(firebird::iscToDate(ts.timestamp_date), firebird::iscToTime(ts.timestamp_time));
    }
    case SQL_BOOLEAN:
      return get(FB_BOOLEAN{}) != FB_FALSE;
    case SQL_BLOB: {
      const QByteArray bytes = readBlob(get(ISC_QUAD{}));
      // A blob of subtype 1 is text and is decoded. Every other subtype comes back as bytes.
      if (v.sqlsubtype == 1) return decodeText(bytes.constData(), static_cast<int>(bytes.size()));
      return bytes;
    }
    default:
      return {};
  }
}

QVariantList FirebirdBackend::readRow(const Prepared& p) {
  QVariantList row;
  row.reserve(p.out.count());
  for (int i = 0; i < p.out.count(); ++i) row << readValue(p.out.var(i));
  return row;
}

ResultData FirebirdBackend::run(const QString& sql, const QVariantList& params) {
  // The statement type comes from its first preparation and chooses the path below.
  Prepared& p = prepare(sql);
  ResultData result;
  switch (p.type) {
    // COMMIT and ROLLBACK written as statements end the caller's transaction through commit() and
    // rollback(), so tr_ stays consistent with the engine.
    case isc_info_sql_stmt_commit:
      commit();
      return result;
    case isc_info_sql_stmt_rollback:
      rollback();
      return result;
    case isc_info_sql_stmt_start_trans:
      throw DbError(QStringLiteral("Firebird: transações começam por begin(), não por SET TRANSACTION"));
    case isc_info_sql_stmt_ddl: {
      // Metadata changes leave other prepared statements stale, and a prepared statement
      // keeps the objects it uses in use; neither survives a DDL statement.
      std::unique_ptr<Prepared> ddl = std::move(cache_.at(sql));
      cache_.erase(sql);
      clearCache();
      endReader();
      Bound bound;
      bind(*ddl, params, bound);
      Status status;
      api_->dsql_execute2(status.get(), &tr_, &ddl->handle, SQLDA_VERSION1,
                          ddl->in.count() ? ddl->in.get() : nullptr, nullptr);
      const bool failed = status.failed();
      if (failed) {
        // The failure status is copied before the statement is dropped, and that copy is what
        // fail() reports.
        Status copy = status;
        freeStatement(ddl->handle, DSQL_drop);
        fail(copy);
      }
      freeStatement(ddl->handle, DSQL_drop);
      result.rowsAffected = 0;
      return result;
    }
    default:
      break;
  }

  Bound bound;
  bind(p, params, bound);
  XSQLDA* in = p.in.count() ? p.in.get() : nullptr;
  Status status;
  const bool cursor = p.type == isc_info_sql_stmt_select || p.type == isc_info_sql_stmt_select_for_upd;
  if (cursor) {
    api_->dsql_execute2(status.get(), work_, &p.handle, SQLDA_VERSION1, in, nullptr);
    if (status.failed()) fail(status);
    result.hasResultSet = true;
    result.columns = p.columns;
    try {
      for (;;) {
        const ISC_STATUS rc = api_->dsql_fetch(status.get(), &p.handle, SQLDA_VERSION1, p.out.get());
        // A fetch result of 100 means no more rows.
        if (rc == 100) break;
        if (rc != 0) fail(status);
        result.rows << readRow(p);
      }
    } catch (...) {
      // A lost session has already dropped every prepared statement, this one included.
      if (db_) freeStatement(p.handle, DSQL_close);
      throw;
    }
    // Only the cursor is closed, so the statement stays prepared in the cache for the next run.
    freeStatement(p.handle, DSQL_close);
    return result;
  }

  // EXECUTE PROCEDURE (and INSERT ... RETURNING) gives at most one row, straight from the
  // execute call; a procedure without outputs runs once and gives none.
  const bool singleton = p.type == isc_info_sql_stmt_exec_procedure && p.out.count() > 0;
  // A singleton's output row is written straight into the output descriptor by this one call, with
  // no cursor and no fetch.
  api_->dsql_execute2(status.get(), work_, &p.handle, SQLDA_VERSION1, in, singleton ? p.out.get() : nullptr);
  if (status.failed()) fail(status);
  if (singleton) {
    result.hasResultSet = true;
    result.columns = p.columns;
    result.rows << readRow(p);
  }
  // For a procedure the count is what its insert, update and delete statements changed.
  result.rowsAffected = recordsAffected(p.handle);
  return result;
}

}  // namespace

std::unique_ptr<Backend> makeFirebirdBackend(const FirebirdSettings& settings, LogSink log) {
  // The backend opens nothing until open() is called.
  return std::make_unique<FirebirdBackend>(settings, std::move(log));
}

void createFirebirdDatabase(const FirebirdSettings& settings, int pageSize, LogSink log) {
  // Only a local file can be checked here; a remote one that exists is left for the engine to
  // refuse.
  if (isLocalPath(settings.database) && QFileInfo::exists(settings.database)) {
    throw DbError(QStringLiteral("O arquivo de banco de dados já existe: %1").arg(settings.database));
  }
  const Api& api = loadClient(settings.clientLibrary, log);
  QString sql = QStringLiteral("CREATE DATABASE %1").arg(quoted(settings.database));
  if (!settings.user.isEmpty()) sql += QStringLiteral(" USER %1").arg(quoted(settings.user));
  if (!settings.password.isEmpty()) sql += QStringLiteral(" PASSWORD %1").arg(quoted(settings.password));
  sql += QStringLiteral(" PAGE_SIZE %1 DEFAULT CHARACTER SET UTF8").arg(pageSize);
  QByteArray text = sql.toUtf8();
  // Blanks the QString copy that holds the password once the UTF-8 bytes are made; the bytes are
  // zeroed after the call.
  sql.fill(u' ');

  Status status;
  isc_db_handle db = 0;
  isc_tr_handle tr = 0;
  // With null handles, CREATE DATABASE both creates the database and attaches to it, leaving the
  // new attachment in db, which is then detached.
  api.dsql_execute_immediate(status.get(), &db, &tr, 0, text.constData(),
                             static_cast<unsigned short>(settings.dialect), nullptr);
  text.fill('\0');
  if (status.failed()) throw firebird::statusError(api, status.get(), DbError::Kind::ConnectFailed);
  Status detachStatus;
  api.detach_database(detachStatus.get(), &db);
  if (detachStatus.failed()) throw firebird::statusError(api, detachStatus.get());
}

void setFirebirdForcedWrites(const FirebirdSettings& settings, bool on, LogSink log) {
  const Api& api = loadClient(settings.clientLibrary, log);
  QByteArray dpb = connectDpb(settings, QString());
  // The forced-writes tag takes a one-byte value, 1 for on and 0 for off. The engine applies it
  // during the attach and keeps it in the file, so attaching and detaching is enough.
  dpb.append(static_cast<char>(isc_dpb_force_write));
  dpb.append(char{1});
  dpb.append(static_cast<char>(on ? 1 : 0));
  const QByteArray path = settings.database.toUtf8();
  Status status;
  isc_db_handle db = 0;
  api.attach_database(status.get(), 0, path.constData(), &db, static_cast<short>(dpb.size()),
                      dpb.constData());
  dpb.fill('\0');
  if (status.failed()) throw firebird::statusError(api, status.get(), DbError::Kind::ConnectFailed);
  api.detach_database(status.get(), &db);
  if (status.failed()) throw firebird::statusError(api, status.get());
}

}  // namespace pulso::sql
