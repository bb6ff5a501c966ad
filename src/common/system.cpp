/*
 * Answers questions about the running process, host and network through POSIX calls and /proc, and
 * provides a single-instance lock. The path helpers all derive from executablePath, which reads
 * /proc/self/exe and falls back to Qt. IPLocal tries the addresses resolved for the host name
 * first, then interface addresses, then the loopback text. SingleInstanceLock builds its path in
 * the constructor. acquire takes an exclusive non-blocking flock and keeps the descriptor open
 * until release or destruction.
 */
#include "common/system.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <malloc.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pulso::common {

namespace {

QString readLink(const QByteArray& path) {
  std::vector<char> buffer(4096);
  // readlink adds no terminator, so the bytes are taken by the returned length, at most 4095. A
  // failure or an empty link gives an empty string, which the callers treat as unknown.
  const ssize_t n = ::readlink(path.constData(), buffer.data(), buffer.size() - 1);
  if (n <= 0) return QString();
  QString target = QFile::decodeName(QByteArray(buffer.data(), n));
  // The link of an executable replaced or removed on disk ends in " (deleted)".
  const QString deleted = QStringLiteral(" (deleted)");
  if (target.endsWith(deleted)) target.chop(deleted.size());
  return target;
}

bool isLoopback(in_addr address) { return (ntohl(address.s_addr) >> 24) == 127; }

QString dottedQuad(in_addr address) {
  std::array<char, INET_ADDRSTRLEN> text{};
  if (::inet_ntop(AF_INET, &address, text.data(), text.size()) == nullptr) return QString();
  return QString::fromLatin1(text.data());
}

QString hostNameAddress() {
  const QByteArray host = NomeComputador().toLocal8Bit();
  if (host.isEmpty()) return QString();
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (::getaddrinfo(host.constData(), nullptr, &hints, &list) != 0) return QString();
  QString found;
  // The walk ends once found is set, at the first IPv4 entry that is not loopback and prints.
  for (addrinfo* a = list; a != nullptr && found.isEmpty(); a = a->ai_next) {
    if (a->ai_family != AF_INET || a->ai_addr == nullptr) continue;
    const in_addr address = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
    if (!isLoopback(address)) found = dottedQuad(address);
  }
  ::freeaddrinfo(list);
  return found;
}

QString interfaceAddress() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return QString();
  QString found;
  for (ifaddrs* i = list; i != nullptr && found.isEmpty(); i = i->ifa_next) {
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
    // The list also holds entries of other families and entries without an address. Interfaces
    // that are down or flagged loopback are skipped too.
    if ((i->ifa_flags & IFF_UP) == 0 || (i->ifa_flags & IFF_LOOPBACK) != 0) continue;
    const in_addr address = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr;
    if (!isLoopback(address)) found = dottedQuad(address);
  }
  ::freeifaddrs(list);
  return found;
}

QString lockDirectory() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  // XDG_RUNTIME_DIR is used only when it is set and names an existing directory; otherwise /tmp is
  // used.
  if (!runtime.isEmpty() && QFileInfo(QFile::decodeName(runtime)).isDir()) return QFile::decodeName(runtime);
  return QStringLiteral("/tmp");
}

}  // namespace

QString executablePath() {
  const QString path = readLink("/proc/self/exe");
  if (!path.isEmpty()) return path;
  // The Qt fallback needs a QCoreApplication. Before one exists the result is empty, and
  // executableDir and executableFileName then work on an empty path.
  return QCoreApplication::instance() != nullptr ? QCoreApplication::applicationFilePath() : QString();
}

QString executableDir() { return QFileInfo(executablePath()).absolutePath(); }

QString executableFileName() { return QFileInfo(executablePath()).fileName(); }

QString configDir() {
  QString dir = executableDir();
  if (!dir.endsWith(QLatin1Char('/'))) dir.append(QLatin1Char('/'));
  return dir;
}

QString NomeComputador() {
  std::array<char, 256> name{};
  // One byte is held back in a zero-filled buffer, so the name stays terminated even if
  // gethostname truncates it.
  if (::gethostname(name.data(), name.size() - 1) != 0) return QString();
  return QString::fromLocal8Bit(name.data());
}

QString UsuarioSO() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* result = nullptr;
  // A zero return with a null result means there is no account for the user; only a non-null
  // result with a name is used, otherwise $USER.
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
      result->pw_name != nullptr) {
    return QString::fromLocal8Bit(result->pw_name);
  }
  return QString::fromLocal8Bit(qgetenv("USER"));
}

QString IPLocal() {
  QString address = hostNameAddress();
  if (address.isEmpty()) address = interfaceAddress();
  if (address.isEmpty()) address = QStringLiteral("127.0.0.1");
  return address;
}

void LiberaMemoria(OperatorUi* ui) {
  ::malloc_trim(0);
  if (ui != nullptr) ui->processEvents();
}

bool ProcessoAtivo(const QString& executableName) {
  const QString wanted = executableName.toUpper();
  if (wanted.isEmpty()) return false;
  // Only numeric entries are process ids. Names are compared upper-cased, so nrt_pulso matches
  // NRT_PULSO.
  const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& pid : pids) {
    bool numeric = false;
    pid.toLongLong(&numeric);
    if (!numeric) continue;
    const QString base = QStringLiteral("/proc/") + pid;
    const QString exe = readLink(QFile::encodeName(base + QStringLiteral("/exe")));
    if (!exe.isEmpty()) {
      // A readable exe link decides for that process; a different name skips the comm check.
      if (QFileInfo(exe).fileName().toUpper() == wanted) return true;
      continue;
    }
    // No access to the link (another user's process, a kernel thread): the short name.
    QFile comm(base + QStringLiteral("/comm"));
    if (comm.open(QIODevice::ReadOnly)) {
      const QString name = QString::fromLocal8Bit(comm.readAll()).trimmed();
      if (!name.isEmpty() && name.toUpper() == wanted) return true;
    }
  }
  return false;
}

SingleInstanceLock::SingleInstanceLock(const QString& name) {
  QString fileName = name;
  // A slash would put the lock file in a subdirectory, so a/b becomes pulso-a_b.lock.
  fileName.replace(QLatin1Char('/'), QLatin1Char('_'));
  path_ = lockDirectory() + QStringLiteral("/pulso-") + fileName + QStringLiteral(".lock");
}

SingleInstanceLock::~SingleInstanceLock() { release(); }

bool SingleInstanceLock::acquire() {
  // A second acquire on a holder succeeds without opening the file again.
  if (held_) return true;
  error_.clear();
  const QByteArray path = QFile::encodeName(path_);
  // O_NOFOLLOW: a link planted in /tmp must not make us create or lock another file.
  int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0 && errno == EACCES) {
    // Made by another user in a shared /tmp: a read-only descriptor can still be locked.
    fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  }
  if (fd < 0) {
    error_ = QStringLiteral("%1: %2").arg(path_, QString::fromLocal8Bit(std::strerror(errno)));
    return true;
  }
  // With LOCK_NB a lock held elsewhere fails at once with EWOULDBLOCK. Only that case is reported
  // as another holder; any other flock error is recorded and counted as unchecked.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int code = errno;
    ::close(fd);
    if (code == EWOULDBLOCK) return false;
    error_ = QStringLiteral("%1: %2").arg(path_, QString::fromLocal8Bit(std::strerror(code)));
    return true;
  }
  // The descriptor must stay open while the lock is held, because closing it drops the flock.
  fd_ = fd;
  held_ = true;
  return true;
}

void SingleInstanceLock::release() {
  if (fd_ >= 0) {
    // The file stays: removing it would let a newcomer lock a fresh file while another
    // starter still holds the old one open.
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
  // Both fields are reset even when nothing was open, so the destructor can call release after an
  // explicit release.
  fd_ = -1;
  held_ = false;
}

}  // namespace pulso::common
