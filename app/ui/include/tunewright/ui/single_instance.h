// One running copy per user: the first start holds a lock file and listens on
// a local socket of the same name; a second start finds the lock taken, asks
// the first over the socket to show its window, and ends.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>

namespace tunewright {

// "tunewright-<user>", or the value of TUNEWRIGHT_INSTANCE (tests give each
// run a name of its own); characters other than letters, digits, '-', '_'
// and '.' become '_'.
QString instance_name();

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  // The lock file lies in the temporary folder, the socket beside it.
  explicit SingleInstance(QString name, QObject* parent = nullptr);
  ~SingleInstance() override;

  // True for the first copy, which then listens for later starts.
  bool acquire();
  // A later start: asks the first copy to show its window. False when no
  // first copy answered within timeout.
  bool ask_first_to_show(std::chrono::milliseconds timeout = std::chrono::seconds(3));

 signals:
  // A later start asked for the window.
  void showRequested();

 private:
  void serve_connection();

  QString name_;
  QLockFile lock_;
  std::unique_ptr<QLocalServer> server_;
};

}  // namespace tunewright
