/*
 * Checks which web addresses and documents are passed to the desktop and which are refused. init
 * routes six URL schemes to the test object, so openWebAddress and openDocument end in handle,
 * which records the URL in m_opened. Each test then compares the returned bool with that record,
 * and cleanup takes the handlers away again.
 */
#include "platform/screens/Desktop.h"

#include <QDesktopServices>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

using namespace platform;

// Stands in for the desktop's handlers, noting what they were given.
class TstDesktop : public QObject
{
    Q_OBJECT

public slots:
    // QDesktopServices calls this by the name given in init, so it has to stay a slot that takes
    // one QUrl.
    void handle(const QUrl& url) { m_opened << url; }

private slots:
    void init();
    void cleanup();
    void webAddress_data();
    void webAddress();
    void document();

private:
    QList<QUrl> m_opened;
};

void TstDesktop::init()
{
    // One test object serves all data rows, so a URL recorded by the row before would still be
    // here.
    m_opened.clear();
    // The schemes that must be refused are caught too: if one were let through, it would show up
    // in m_opened instead of starting a program.
    for (const char* scheme : {"http", "https", "file", "javascript", "ftp", "mailto"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "handle");
}

void TstDesktop::cleanup()
{
    for (const char* scheme : {"http", "https", "file", "javascript", "ftp", "mailto"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void TstDesktop::webAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("opened"); // empty: refused
    // clang-format off
    QTest::newRow("https")             << "https://www.example.com/a?b=1" << "https://www.example.com/a?b=1";
    // QUrl lowers the case of scheme and host when it parses, hence the lower-case expectation.
    QTest::newRow("http, upper case")  << "HTTP://WWW.EXAMPLE.COM"        << "http://www.example.com";
    QTest::newRow("spaces around")     << "  https://example.com  "       << "https://example.com";
    QTest::newRow("a local file")      << "file:///etc/passwd"            << "";
    QTest::newRow("a script")          << "javascript:alert(1)"           << "";
    QTest::newRow("another scheme")    << "ftp://example.com"             << "";
    QTest::newRow("mail")              << "mailto:a@example.com"          << "";
    // The scheme is an accepted one; the missing host alone makes this a refusal.
    QTest::newRow("no host")           << "http://"                       << "";
    QTest::newRow("a bare path")       << "/usr/bin/xterm"                << "";
    QTest::newRow("empty")             << ""                              << "";
    // clang-format on
}

void TstDesktop::webAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, opened);
    QCOMPARE(openWebAddress(address), !opened.isEmpty());
    if (opened.isEmpty())
        QVERIFY(m_opened.isEmpty());
    else
        QCOMPARE(m_opened, QList<QUrl>{QUrl(opened)});
}

void TstDesktop::document()
{
    QTemporaryDir dir;
    const QString help = dir.filePath(QStringLiteral("hlp.chm"));
    QFile f(help);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();

    QVERIFY(openDocument(help));
    QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(help)});

    // A missing help file or a folder is reported, and nothing is handed on.
    m_opened.clear();
    QVERIFY(!openDocument(dir.filePath(QStringLiteral("missing.chm"))));
    // The folder exists, so a check for existence alone would not refuse it.
    QVERIFY(!openDocument(dir.path()));
    QVERIFY(!openDocument(QString()));
    QVERIFY(m_opened.isEmpty());
}

QTEST_MAIN(TstDesktop)
#include "tst_desktop.moc"
