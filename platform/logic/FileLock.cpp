#include "platform/logic/FileLock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// A lock of another machine (a shared folder) whose system lock looks free may only mean
// that the share does not pass such locks on; it is taken over only when this old.
constexpr qint64 kForeignStaleSecs = 30;

QByteArray ownerText()
{
    const QString app =
        QCoreApplication::instance() ? QCoreApplication::applicationName() : QString();
    return QByteArray::number(qint64(::getpid())) + '\n' + app.toUtf8() + '\n' +
           QSysInfo::machineHostName().toUtf8() + '\n';
}

struct Owner
{
    qint64 pid = 0;
    QString host;
    bool readable = false;
};

Owner ownerOf(int fd)
{
    Owner o;
    char buf[512];
    const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
    if (n <= 0)
        return o;
    const QList<QByteArray> lines = QByteArray(buf, int(n)).split('\n');
    bool ok = false;
    o.pid = lines.value(0).trimmed().toLongLong(&ok);
    if (!ok || o.pid <= 0)
        return o;
    o.host = QString::fromUtf8(lines.value(2).trimmed());
    o.readable = true;
    return o;
}

bool isThisHost(const QString& host)
{
    return host.isEmpty() || host == QSysInfo::machineHostName();
}

bool processAlive(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

qint64 ageSecs(int fd)
{
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0)
        return 0;
    return QDateTime::currentSecsSinceEpoch() - qint64(st.st_mtim.tv_sec);
}

// The name may have been removed and made again between our open and our lock: only the
// file that still carries the name is the lock.
bool stillNamed(int fd, const QByteArray& path)
{
    struct stat a
    {
    }, b{};
    return ::fstat(fd, &a) == 0 && ::stat(path.constData(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

bool writeOwner(int fd)
{
    const QByteArray text = ownerText();
    return ::ftruncate(fd, 0) == 0 &&
           ::pwrite(fd, text.constData(), size_t(text.size()), 0) == ssize_t(text.size());
}

bool lockedBySystem(int fd, bool* unsupported)
{
    *unsupported = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    *unsupported = errno != EWOULDBLOCK;
    return false;
}

} // namespace

FileLock::FileLock(const QString& lockPath) : m_path(lockPath) {}

FileLock::~FileLock()
{
    unlock();
}

void FileLock::fail(Error error, int errnum, const QString& what)
{
    m_error = error;
    m_errorString =
        errnum ? QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errnum)))
               : what;
}

FileLock::Attempt FileLock::attempt()
{
    const QByteArray path = QFile::encodeName(m_path);
    // Close-on-exec: a program started while the lock is held must not inherit the system
    // lock, or it would keep the lock alive after this process has died.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int err = errno;
        const QString folder = QFileInfo(m_path).absolutePath();
        switch (err) {
        case EEXIST:
            return takeOverExisting();
        case EACCES:
        case EPERM:
            fail(Error::Denied, err, QStringLiteral("the folder %1 cannot be written").arg(folder));
            return Attempt::Failed;
        case EROFS:
            fail(Error::Denied, err,
                 QStringLiteral("the folder %1 is on a read-only file system").arg(folder));
            return Attempt::Failed;
        default:
            fail(Error::Other, err, QStringLiteral("the lock file %1 cannot be made").arg(m_path));
            return Attempt::Failed;
        }
    }
    bool unsupported = false;
    // Another writer may take the empty file over in the moment before our lock: it found
    // no living owner, and it is right; we try again.
    if (!lockedBySystem(fd, &unsupported) && !unsupported) {
        ::close(fd);
        return Attempt::Retry;
    }
    if (!stillNamed(fd, path)) {
        ::close(fd);
        return Attempt::Retry;
    }
    if (!writeOwner(fd)) {
        const int err = errno;
        ::unlink(path.constData());
        ::close(fd);
        fail(Error::Other, err, QStringLiteral("the lock file %1 cannot be written").arg(m_path));
        return Attempt::Failed;
    }
    m_fd = fd;
    return Attempt::Locked;
}

FileLock::Attempt FileLock::takeOverExisting()
{
    const QByteArray path = QFile::encodeName(m_path);
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT)
            return Attempt::Retry; // released meanwhile
        fail(err == EACCES || err == EPERM ? Error::Denied : Error::Other, err,
             QStringLiteral("the lock file %1 cannot be opened").arg(m_path));
        return Attempt::Failed;
    }
    bool unsupported = false;
    const bool free = lockedBySystem(fd, &unsupported);
    if (!free && !unsupported) {
        ::close(fd);
        return Attempt::Held;
    }
    if (!stillNamed(fd, path)) {
        ::close(fd);
        return Attempt::Retry;
    }
    // Every holder keeps the system lock from before its file is complete until after the
    // name is gone, so a free system lock means the owner is dead, even when it died before
    // writing itself into the file. Without system locks (some network file systems) only
    // the owner's process id tells, and an owner that cannot be read gets the waiting time.
    const Owner owner = ownerOf(fd);
    bool stale = false;
    if (owner.readable && !isThisHost(owner.host))
        stale = ageSecs(fd) > kForeignStaleSecs;
    else if (free)
        stale = true;
    else if (owner.readable)
        stale = !processAlive(owner.pid);
    else
        stale = ageSecs(fd) > kForeignStaleSecs;
    if (!stale) {
        ::close(fd); // drops our system lock too
        return Attempt::Held;
    }
    if (!writeOwner(fd)) {
        const int err = errno;
        ::close(fd);
        fail(Error::Other, err, QStringLiteral("the lock file %1 cannot be written").arg(m_path));
        return Attempt::Failed;
    }
    m_fd = fd;
    return Attempt::Locked;
}

bool FileLock::tryLock(int timeoutMs)
{
    if (isLocked())
        return true;
    m_error = Error::None;
    m_errorString.clear();
    QElapsedTimer clock;
    clock.start();
    int pause = 5;
    for (;;) {
        switch (attempt()) {
        case Attempt::Locked:
            return true;
        case Attempt::Failed:
            return false;
        case Attempt::Retry:
        case Attempt::Held:
            break;
        }
        if (clock.elapsed() >= timeoutMs) {
            fail(Error::Busy, 0, QStringLiteral("%1 is held by another program").arg(m_path));
            return false;
        }
        QThread::msleep(ulong(pause));
        pause = qMin(pause * 2, 100);
    }
}

void FileLock::unlock()
{
    if (m_fd < 0)
        return;
    // The name goes before the system lock, so that whoever waits on this file finds it
    // nameless and starts again instead of taking over a lock that is ours no more.
    const QByteArray path = QFile::encodeName(m_path);
    if (stillNamed(m_fd, path))
        ::unlink(path.constData());
    ::close(m_fd);
    m_fd = -1;
}

} // namespace platform
