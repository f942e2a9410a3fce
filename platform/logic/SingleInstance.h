// One running copy of each program, and the way a second start brings the first forward.
#pragma once
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace platform {

class FileLock;

// One running copy of a program per user: a lock file named after the program, and a
// local server named after the main window's class, through which another program asks
// the running one to come to the front ("raise", answered "ok").
// Both live in the user's runtime folder (XDG_RUNTIME_DIR, else the temporary folder)
// and carry the user id, so two users of one machine each run their own copy.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    SingleInstance(const QString& program, const QString& windowClass, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the program's one instance (also when it already
    // was); false while another live process holds it. The lock of a copy that died
    // without releasing it, at whatever moment, is taken over at once.
    bool acquire();
    bool isAcquired() const;
    // Gives up the instance (the destructor does it too).
    void release();

    // Asks the running program whose main window has this class to come to the front.
    // True when it answered within the time.
    static bool raiseWindow(const QString& windowClass, int timeoutMs = 1000);

    static QString lockFilePath(const QString& program);
    static QString serverPath(const QString& windowClass);

signals:
    void raiseRequested();

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket* socket);

    QString m_program;
    QString m_windowClass;
    std::unique_ptr<FileLock> m_lock;
    QLocalServer* m_server = nullptr;
};

} // namespace platform
