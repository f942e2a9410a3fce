#include "platform/logic/SingleInstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using platform::SingleInstance;

namespace {

const char* const kHoldMode = "--hold-instance";
const char* const kRaiseMode = "--raise-instance";
const char* const kHalfMode = "--half-instance";

// Child mode: be the program's running instance until killed (or a minute has passed, so
// a child of a test that crashed does not linger).
int holdInstance(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SingleInstance instance(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (!instance.acquire()) {
        std::printf("busy\n");
        return 2;
    }
    QObject::connect(&instance, &SingleInstance::raiseRequested, [] {
        std::printf("raised\n");
        std::fflush(stdout);
    });
    std::printf("ready\n");
    std::fflush(stdout);
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}

// Child mode: an instance stopped between making its lock file and writing itself into
// it: the file is there and empty, and the system lock a holder takes first is on it.
int halfInstance(char** argv)
{
    const QByteArray path =
        QFile::encodeName(SingleInstance::lockFilePath(QString::fromLocal8Bit(argv[2])));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL, 0666);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return 2;
    std::printf("ready\n");
    std::fflush(stdout);
    ::sleep(60);
    return 0;
}

// Child mode: the other program that asks the running one to come forward.
int raiseInstance(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return SingleInstance::raiseWindow(QString::fromLocal8Bit(argv[2]), 5000) ? 0 : 1;
}

} // namespace

class TstSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void oneInstancePerProcessUntilReleased();
    void secondProcessIsRefusedAndRaisesFirst();
    void crashedInstanceDoesNotBlock();
    void killedBeforeWritingItself();
    void lockFileWithoutHolder_data();
    void lockFileWithoutHolder();

private:
    // Starts a child holding the instance (or only half of it) and waits until it says
    // it is ready.
    bool startHolder(QProcess& child, const char* mode = kHoldMode);
    QString m_program;
    QString m_window;
};

void TstSingleInstance::init()
{
    // Names of our own, so that runs side by side and real programs never meet.
    static int run = 0;
    const QString tag = QStringLiteral("%1_%2").arg(QCoreApplication::applicationPid()).arg(++run);
    m_program = QStringLiteral("KaloTstProgram") + tag;
    m_window = QStringLiteral("KaloTstWindow") + tag;
}

void TstSingleInstance::cleanup()
{
    QFile::remove(SingleInstance::lockFilePath(m_program));
    QFile::remove(SingleInstance::serverPath(m_window));
}

bool TstSingleInstance::startHolder(QProcess& child, const char* mode)
{
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(mode), m_program, m_window});
    if (!child.waitForStarted(5000))
        return false;
    while (!child.canReadLine())
        if (!child.waitForReadyRead(5000))
            return false;
    return child.readLine() == "ready\n";
}

void TstSingleInstance::oneInstancePerProcessUntilReleased()
{
    QVERIFY(!SingleInstance::raiseWindow(m_window, 500));
    SingleInstance first(m_program, m_window);
    QVERIFY(first.acquire());
    QVERIFY(first.acquire());
    QVERIFY(QFile::exists(SingleInstance::serverPath(m_window)));

    SingleInstance second(m_program, m_window);
    QVERIFY(!second.acquire());
    QVERIFY(!second.isAcquired());

    first.release();
    QVERIFY(!QFile::exists(SingleInstance::lockFilePath(m_program)));
    QVERIFY(!QFile::exists(SingleInstance::serverPath(m_window)));
    QVERIFY(second.acquire());
}

void TstSingleInstance::secondProcessIsRefusedAndRaisesFirst()
{
    QProcess child;
    QVERIFY(startHolder(child));

    SingleInstance mine(m_program, m_window);
    QVERIFY(!mine.acquire());
    QVERIFY(SingleInstance::raiseWindow(m_window, 5000));
    QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine(), 5000);
    QCOMPARE(child.readLine(), QByteArray("raised\n"));
    // Asking again works: the first request left the running program listening.
    QVERIFY(SingleInstance::raiseWindow(m_window, 5000));

    child.kill();
    QVERIFY(child.waitForFinished(5000));
}

void TstSingleInstance::crashedInstanceDoesNotBlock()
{
    QProcess child;
    QVERIFY(startHolder(child));
    child.kill(); // SIGKILL: no chance to remove the lock file or the socket
    QVERIFY(child.waitForFinished(5000));
    QVERIFY(QFile::exists(SingleInstance::lockFilePath(m_program)));
    QVERIFY(QFile::exists(SingleInstance::serverPath(m_window)));

    // The dead instance's socket does not answer and does not count as a running program.
    QVERIFY(!SingleInstance::raiseWindow(m_window, 2000));

    SingleInstance mine(m_program, m_window);
    QVERIFY(mine.acquire());

    // The new instance took over the server name as well: another program reaches it.
    QSignalSpy raised(&mine, &SingleInstance::raiseRequested);
    QProcess other;
    other.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kRaiseMode), m_window});
    QVERIFY(other.waitForStarted(5000));
    QTRY_COMPARE_WITH_TIMEOUT(other.state(), QProcess::NotRunning, 10000);
    QCOMPARE(other.exitStatus(), QProcess::NormalExit);
    QCOMPARE(other.exitCode(), 0);
    QCOMPARE(raised.count(), 1);
}

void TstSingleInstance::killedBeforeWritingItself()
{
    // While the instance that made the empty file lives, it is starting: not ours to take.
    QProcess child;
    QVERIFY(startHolder(child, kHalfMode));
    SingleInstance mine(m_program, m_window);
    QVERIFY(!mine.acquire());
    QVERIFY(!mine.isAcquired());

    child.kill(); // SIGKILL
    QVERIFY(child.waitForFinished(5000));
    QCOMPARE(QFileInfo(SingleInstance::lockFilePath(m_program)).size(), 0);
    // Taken over on the next start, without waiting for the file to grow old.
    QVERIFY(mine.acquire());
    SingleInstance third(m_program, m_window);
    QVERIFY(!third.acquire());
}

void TstSingleInstance::lockFileWithoutHolder_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("ageSeconds");
    // A crash between creating the lock file and writing its owner leaves it like this.
    // No process holds it, so its age does not matter.
    QTest::newRow("empty, left long ago") << QByteArray() << 3600;
    QTest::newRow("garbage, left long ago") << QByteArray("\x01\x02") << 3600;
    QTest::newRow("empty, written now") << QByteArray() << 0;
    QTest::newRow("owner that no longer runs") << QByteArray("999999999\nKalo\n\n") << 0;
}

void TstSingleInstance::lockFileWithoutHolder()
{
    QFETCH(QByteArray, content);
    QFETCH(int, ageSeconds);
    QFile lock(SingleInstance::lockFilePath(m_program));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.write(content);
    QVERIFY(lock.flush());
    QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                             QFileDevice::FileModificationTime));
    lock.close();

    SingleInstance mine(m_program, m_window);
    QVERIFY(mine.acquire());
}

int main(int argc, char** argv)
{
    if (argc >= 4 && qstrcmp(argv[1], kHoldMode) == 0)
        return holdInstance(argc, argv);
    if (argc >= 3 && qstrcmp(argv[1], kHalfMode) == 0)
        return halfInstance(argv);
    if (argc >= 3 && qstrcmp(argv[1], kRaiseMode) == 0)
        return raiseInstance(argc, argv);
    QCoreApplication app(argc, argv);
    TstSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
