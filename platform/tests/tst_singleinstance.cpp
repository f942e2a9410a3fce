#include "platform/logic/SingleInstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <cstdio>

using platform::SingleInstance;

namespace {

const char* const kHoldMode = "--hold-instance";
const char* const kRaiseMode = "--raise-instance";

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
    void unreadableLockFile_data();
    void unreadableLockFile();

private:
    // Starts a child holding the instance and waits until it says it is ready.
    bool startHolder(QProcess& child);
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

bool TstSingleInstance::startHolder(QProcess& child)
{
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kHoldMode), m_program, m_window});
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

void TstSingleInstance::unreadableLockFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("acquired");
    // A crash between creating the lock file and writing its owner leaves it like this.
    QTest::newRow("empty, left long ago") << QByteArray() << 3600 << true;
    QTest::newRow("garbage, left long ago") << QByteArray("\x01\x02") << 3600 << true;
    // Just created by an instance that is starting this moment: not ours to take.
    QTest::newRow("empty, written now") << QByteArray() << 0 << false;
}

void TstSingleInstance::unreadableLockFile()
{
    QFETCH(QByteArray, content);
    QFETCH(int, ageSeconds);
    QFETCH(bool, acquired);
    QFile lock(SingleInstance::lockFilePath(m_program));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.write(content);
    QVERIFY(lock.flush());
    QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                             QFileDevice::FileModificationTime));
    lock.close();

    SingleInstance mine(m_program, m_window);
    QCOMPARE(mine.acquire(), acquired);
}

int main(int argc, char** argv)
{
    if (argc >= 4 && qstrcmp(argv[1], kHoldMode) == 0)
        return holdInstance(argc, argv);
    if (argc >= 3 && qstrcmp(argv[1], kRaiseMode) == 0)
        return raiseInstance(argc, argv);
    QCoreApplication app(argc, argv);
    TstSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
