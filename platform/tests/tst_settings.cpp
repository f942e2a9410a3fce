/*
 * Checks the settings store against a real directory, from the first read to a refused write.
 * init() points KALO_SETTINGS_DIR at a path inside one temporary directory that does not exist
 * yet, and cleanup() empties that directory, so each test starts with no store. Values are read
 * back through the store's own functions, and one test also compares the whole file after decoding
 * it from GBK.
 */
#include "platform/logic/Gbk.h"
#include "platform/logic/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace platform;

class TstSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void missingStoreReadsEmpty();
    void writeCreatesStore();
    void unwritableStoreSaysSo();

private:
    QTemporaryDir m_tmp;
};

void TstSettings::init()
{
    QVERIFY(m_tmp.isValid());
    // Two levels are missing here, so the first write has to create both etc and the folder in it.
    qputenv("KALO_SETTINGS_DIR", QFile::encodeName(m_tmp.filePath(QStringLiteral("etc/Zorvik"))));
}

void TstSettings::cleanup()
{
    QDir(m_tmp.path()).removeRecursively();
    // removeRecursively() deletes the directory itself too, while m_tmp keeps using the same path,
    // so it is made again for the next test.
    QDir().mkpath(m_tmp.path());
    qunsetenv("KALO_SETTINGS_DIR");
}

void TstSettings::missingStoreReadsEmpty()
{
    QCOMPARE(settingsDir(), m_tmp.filePath(QStringLiteral("etc/Zorvik")));
    QCOMPARE(readRegistryValue(QStringLiteral("DBServer")), QString());
    // Reading leaves nothing behind: the store appears with its first value.
    QVERIFY(!QFile::exists(settingsDir()));

    QVERIFY(writeRegistryValue(QStringLiteral("HDClass"), QStringLiteral("12")));
    QCOMPARE(readRegistryValue(QStringLiteral("DBServer")), QString());
}

void TstSettings::writeCreatesStore()
{
    QVERIFY(writeRegistryValue(QStringLiteral("DBServer"), QStringLiteral("192.168.1.10")));
    QVERIFY(writeRegistryValue(QStringLiteral("DBUser"), QStringLiteral("收银")));
    QVERIFY(writeRegistryValue(QStringLiteral("dbserver"), QStringLiteral("db.local")));

    const QString file = settingsDir() + QStringLiteral("/Zorvik.ini");
    QCOMPARE(settingsFilePath(), file);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Value names are matched without case, as the registry did: the second write of the
    // server replaced the first in place.
    QCOMPARE(fromGbk(f.readAll()),
             QStringLiteral("[Zorvik]\r\nDBServer=db.local\r\nDBUser=收银\r\n"));
    QCOMPARE(readRegistryValue(QStringLiteral("DBSERVER")), QStringLiteral("db.local"));
    QCOMPARE(readRegistryValue(QStringLiteral("DBUser")), QStringLiteral("收银"));
    QCOMPARE(siteKeyPath(), settingsDir() + QStringLiteral("/site.key"));
}

void TstSettings::unwritableStoreSaysSo()
{
    // A plain file where a directory is needed makes creating the store fail, even for a user whom
    // permissions would not stop.
    QFile blocker(m_tmp.filePath(QStringLiteral("etc")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(!writeRegistryValue(QStringLiteral("HDClass"), QStringLiteral("12")));
    QCOMPARE(readRegistryValue(QStringLiteral("HDClass")), QString());
}

QTEST_GUILESS_MAIN(TstSettings)
#include "tst_settings.moc"
