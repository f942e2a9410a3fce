// A lock file beside a shared file, which a holder killed at any moment never leaves blocked.
#pragma once
#include <QString>

namespace platform {

// The lock is the file "<name>" itself, created beside the shared file, holding its owner
// ("pid", program name and host, one a line, as QLockFile writes them) and an advisory
// lock of the system on it for as long as the owner holds it. The system drops that lock
// when the owner dies however it dies, so a lock file whose system lock is free has no
// living owner, even when the owner was killed before it wrote a word into the file: it
// is taken over at once rather than after a waiting time.
class FileLock
{
public:
    enum class Error {
        None,
        Busy,   // another living program holds it
        Denied, // the folder cannot be written (or the lock file not read)
        Other,
    };

    explicit FileLock(const QString& lockPath);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    QString path() const { return m_path; }

    // Waits up to `timeoutMs` for the lock; true when this object holds it afterwards.
    bool tryLock(int timeoutMs);
    void unlock();
    bool isLocked() const { return m_fd >= 0; }

    Error error() const { return m_error; }
    QString errorString() const { return m_errorString; }

private:
    enum class Attempt { Locked, Held, Retry, Failed };
    Attempt attempt();
    Attempt takeOverExisting();
    void fail(Error error, int errnum, const QString& what);

    QString m_path;
    int m_fd = -1;
    Error m_error = Error::None;
    QString m_errorString;
};

} // namespace platform
