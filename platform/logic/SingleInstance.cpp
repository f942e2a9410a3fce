#include "platform/logic/SingleInstance.h"

#include "platform/logic/FileLock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <unistd.h>

namespace platform {

namespace {

const QByteArray kRaise = QByteArrayLiteral("raise\n");
const QByteArray kOk = QByteArrayLiteral("ok\n");

QString runtimeDir()
{
    // XDG_RUNTIME_DIR belongs to the user alone, so no other user can take our names
    // there first; the shared temporary folder is the fallback.
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty()) {
        const QFileInfo fi(xdg);
        if (fi.isDir() && fi.isWritable())
            return QDir::cleanPath(fi.absoluteFilePath());
    }
    return QDir::tempPath();
}

QString userSuffix()
{
    return QLatin1Char('-') + QString::number(::getuid());
}

// Names come from the programs' constants, but a path separator in one must not move the
// file elsewhere.
QString safeName(QString name)
{
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return name;
}

} // namespace

SingleInstance::SingleInstance(const QString& program, const QString& windowClass, QObject* parent)
    : QObject(parent), m_program(program), m_windowClass(windowClass)
{
}

SingleInstance::~SingleInstance()
{
    release();
}

QString SingleInstance::lockFilePath(const QString& program)
{
    return runtimeDir() + QLatin1Char('/') + safeName(program) + userSuffix() +
           QStringLiteral(".lock");
}

QString SingleInstance::serverPath(const QString& windowClass)
{
    return runtimeDir() + QLatin1Char('/') + safeName(windowClass) + userSuffix() +
           QStringLiteral(".sock");
}

bool SingleInstance::isAcquired() const
{
    return m_lock && m_lock->isLocked();
}

bool SingleInstance::acquire()
{
    if (isAcquired())
        return true;
    // A running instance holds its lock for as long as it runs, so age never makes it
    // stale; the system lets go of it when its holder dies, however and whenever it dies.
    auto lock = std::make_unique<FileLock>(lockFilePath(m_program));
    if (!lock->tryLock(0)) {
        if (lock->error() != FileLock::Error::Busy)
            qWarning("SingleInstance: %s", qPrintable(lock->errorString()));
        return false;
    }
    m_lock = std::move(lock);

    // We own the lock, so a socket left at the server's path is a dead instance's.
    const QString path = serverPath(m_windowClass);
    QLocalServer::removeServer(path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    if (!m_server->listen(path)) {
        // The program still runs as the only instance; it just cannot be raised.
        qWarning("SingleInstance: cannot listen on %s: %s", qPrintable(path),
                 qPrintable(m_server->errorString()));
        delete m_server;
        m_server = nullptr;
    }
    return true;
}

void SingleInstance::release()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void SingleInstance::onReadyRead(QLocalSocket* socket)
{
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(64);
        if (line == kRaise) {
            socket->write(kOk);
            socket->flush();
            emit raiseRequested();
        }
    }
    // A caller that sends no line breaks is not kept waiting for ever by us either.
    if (socket->bytesAvailable() > 256)
        socket->abort();
}

bool SingleInstance::raiseWindow(const QString& windowClass, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(serverPath(windowClass));
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    socket.write(kRaise);
    while (socket.bytesToWrite() > 0)
        if (deadline.hasExpired() || !socket.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    QByteArray answer;
    while (!answer.contains('\n')) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
        answer += socket.readAll();
        if (answer.size() > 64)
            return false;
    }
    return answer.left(answer.indexOf('\n') + 1) == kOk;
}

} // namespace platform
