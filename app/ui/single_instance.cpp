/*
 * Keeps one running copy per instance name. A lock file in the temp directory decides which copy
 * is first; that copy then listens on a local socket of the same name. A later copy connects,
 * sends a show request and gives up. The first copy turns each request containing "show" into
 * showRequested.
 */
#include "tunewright/ui/single_instance.h"

#include <unistd.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QThread>
#include <QtDebug>

namespace tunewright {

namespace {

constexpr char kShowRequest[] = "show\n";

// Falls back to the numeric user id when USER is empty.
QString user_name() {
  QString user = qEnvironmentVariable("USER");
  if (user.isEmpty()) user = QString::number(::getuid());
  return user;
}

// Each UTF-16 unit outside a-z, A-Z, 0-9, '-', '_' and '.' becomes '_', e.g. "a b/c" gives
// "a_b_c".
QString safe_name(const QString& name) {
  QString safe;
  for (const QChar c : name) {
    const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                       (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                       (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
                       c == QLatin1Char('_') || c == QLatin1Char('.');
    safe += plain ? c : QLatin1Char('_');
  }
  return safe;
}

}  // namespace

// TUNEWRIGHT_INSTANCE, when set, replaces the per-user default. The result names both the lock
// file and the socket.
QString instance_name() {
  const QString chosen = qEnvironmentVariable("TUNEWRIGHT_INSTANCE");
  return safe_name(chosen.isEmpty() ? QStringLiteral("tunewright-") + user_name() : chosen);
}

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent), name_(std::move(name)), lock_(QDir(QDir::tempPath()).filePath(name_ + QStringLiteral(".lock"))) {
  // Never stale by age: the first copy runs for hours. A lock whose process
  // has died is still taken over.
  lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
}

bool SingleInstance::acquire() {
  // A zero timeout returns at once if another copy holds the lock.
  if (!lock_.tryLock(0)) return false;
  // Holding the lock, any socket of that name is a dead copy's.
  QLocalServer::removeServer(name_);
  server_ = std::make_unique<QLocalServer>();
  // Only processes of the same user may connect.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::serve_connection);
  // A failed listen only warns: this copy still runs, but later starts cannot reach it.
  if (!server_->listen(name_))
    qWarning("Cannot listen for later starts of the program: %s", qUtf8Printable(server_->errorString()));
  return true;
}

void SingleInstance::serve_connection() {
  // Drains every pending connection. Each socket deletes itself once disconnected.
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (!socket->readAll().contains("show")) return;
      qInfo("Another start of the program asked for this window.");
      emit showRequested();
    });
  }
}

// Retries every 50 ms until the deadline, giving each connect the remaining time clamped at 0. The
// result says whether the request was flushed within one second.
bool SingleInstance::ask_first_to_show(std::chrono::milliseconds timeout) {
  // The first copy may still be setting up its socket right after taking the lock.
  const QDeadlineTimer deadline(timeout.count());
  while (true) {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (socket.waitForConnected(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0)))) {
      socket.write(kShowRequest);
      const bool sent = socket.waitForBytesWritten(1000);
      socket.disconnectFromServer();
      return sent;
    }
    if (deadline.hasExpired()) return false;
    QThread::msleep(50);
  }
}

}  // namespace tunewright
