/*
 * Checks the logic behind the advert window without opening a window: which files of the advert
 * folder are listed, which names may be turned into a path, which picture follows which, and how
 * the stored settings become an interval and a caption. The folder and settings tests work in a
 * program folder made for them, with a second temporary folder as the outside world that links
 * point to. The order and interval tests need no files.
 */
#include "counter/logic/Adverts.h"
#include "testsupport/ProgramFolderFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace counter;

namespace {

// Makes the missing parent folders too. A failing QVERIFY returns from this helper only, so the
// test is marked failed but its caller runs on.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}

} // namespace

// The advert folder's lists, their order and the settings of the advert window.
class TstAdverts : public QObject
{
    Q_OBJECT
private slots:
    void folderScan();
    void slideshowOrder();
    void intervals_data();
    void intervals();
    void settingsRoundTrip();
};

// Depth first by name, the extensions with their case, subfolders included, and nothing
// reached through a link or a climbing path.
void TstAdverts::folderScan()
{
    testsupport::ProgramFolderFixture program;
    QTemporaryDir outside;
    touch(outside.filePath(QStringLiteral("secret.jpg")));
    QDir(outside.path()).mkpath(QStringLiteral("more"));
    touch(outside.filePath(QStringLiteral("more/far.jpg")));

    const std::optional<QString> made = advertFolder(program.path());
    QVERIFY(made);
    QVERIFY(QFileInfo(*made).isDir());
    const QDir ad(*made);
    // D.JPG and e.Avi are in neither expected list, since the case of the extension counts.
    // holiday.jpg.bak is expected among the pictures: .jpg need not end the name.
    for (const char* name : {"b.jpg", "a.jpg", "c.jpg", "D.JPG", "e.Avi", "one.avi", "sub/inner.jpg", "sub/two.avi",
                             "z/deeper/three.avi", "notes.txt", "holiday.jpg.bak"})
        touch(ad.filePath(QString::fromLatin1(name)));
    // One link to a file and one to a folder, both with targets that exist, so only their being
    // links can keep them out of the lists.
    QVERIFY(QFile::link(outside.filePath(QStringLiteral("secret.jpg")), ad.filePath(QStringLiteral("link.jpg"))));
    QVERIFY(QFile::link(outside.filePath(QStringLiteral("more")), ad.filePath(QStringLiteral("linked"))));

    const AdvertLists lists = scanAdverts(*made);
    QCOMPARE(lists.pictures, (QStringList{"a.jpg", "b.jpg", "c.jpg", "holiday.jpg.bak", "sub/inner.jpg"}));
    QCOMPARE(lists.videos, (QStringList{"one.avi", "sub/two.avi", "z/deeper/three.avi"}));

    // A name from the lists is turned back into the full path below the advert folder.
    QCOMPARE(advertFile(*made, QStringLiteral("sub/inner.jpg")), ad.filePath(QStringLiteral("sub/inner.jpg")));
    QCOMPARE(advertFile(*made, QStringLiteral("link.jpg")), std::nullopt);
    QCOMPARE(advertFile(*made, QStringLiteral("linked/far.jpg")), std::nullopt);
    QCOMPARE(advertFile(*made, QStringLiteral("../") + QFileInfo(outside.path()).fileName() + QStringLiteral("/secret.jpg")),
             std::nullopt);
    QCOMPARE(advertFile(*made, outside.filePath(QStringLiteral("secret.jpg"))), std::nullopt);
    QVERIFY(QFile::remove(ad.filePath(QStringLiteral("b.jpg"))));
    // The name was valid at the scan; the file is looked for again at each call, so a list may be
    // older than the folder.
    QCOMPARE(advertFile(*made, QStringLiteral("b.jpg")), std::nullopt);
}

// The designed picture first; each tick then b, c, a, b of the pictures a, b, c.
void TstAdverts::slideshowOrder()
{
    const QStringList pictures{"a.jpg", "b.jpg", "c.jpg"};
    int position = 0;
    QStringList shown;
    for (int tick = 0; tick < 4; ++tick) {
        // The step comes before the reading, so the positions run 1, 2, 0, 1 and a.jpg is first
        // shown on the third tick.
        position = nextAdvert(position, int(pictures.size()));
        shown << pictures.at(position);
    }
    QCOMPARE(shown, (QStringList{"b.jpg", "c.jpg", "a.jpg", "b.jpg"}));
    QCOMPARE(nextAdvert(0, 1), 0);
    // An empty list gives 0 whatever the position was, here 5.
    QCOMPARE(nextAdvert(5, 0), 0);
}

void TstAdverts::intervals_data()
{
    // ADTime is a text in seconds, the two results are milliseconds: "5" gives 5000. The moment
    // matters only for an empty or unreadable text, 8000 at opening and 2000 after the settings.
    QTest::addColumn<QString>("ADTime");
    QTest::addColumn<int>("opening");
    QTest::addColumn<int>("afterSettings");
    QTest::newRow("empty") << QString() << 8000 << 2000;
    QTest::newRow("unreadable") << QStringLiteral("abc") << 8000 << 2000;
    QTest::newRow("0 stops the slideshow") << QStringLiteral("0") << 0 << 0;
    QTest::newRow("5") << QStringLiteral("5") << 5000 << 5000;
    QTest::newRow("300") << QStringLiteral("300") << 300000 << 300000;
}

void TstAdverts::intervals()
{
    QFETCH(QString, ADTime);
    QFETCH(int, opening);
    QFETCH(int, afterSettings);
    QCOMPARE(slideshowInterval(ADTime, AdvertMoment::Opening), opening);
    QCOMPARE(slideshowInterval(ADTime, AdvertMoment::AfterSettings), afterSettings);
}

void TstAdverts::settingsRoundTrip()
{
    testsupport::ProgramFolderFixture program;
    AdvertSettings none = readAdvertSettings();
    QVERIFY(!none.videos);
    QCOMPARE(none.ADTime, QString());
    QCOMPARE(advertCaption(none.ADTitle), QStringLiteral("欢迎光临..."));
    writeAdvertSettings(true, 12, QStringLiteral("新品上市"));
    const AdvertSettings s = readAdvertSettings();
    QVERIFY(s.videos);
    // Written as the number 12, read back as text.
    QCOMPARE(s.ADTime, QStringLiteral("12"));
    QCOMPARE(advertCaption(s.ADTitle), QStringLiteral("新品上市"));
    writeAdvertSettings(false, 0, QString());
    QVERIFY(!readAdvertSettings().videos);
    // A stored 0 differs from a setting never made: it stops the slideshow, where an empty text
    // would give 2000.
    QCOMPARE(slideshowInterval(readAdvertSettings().ADTime, AdvertMoment::AfterSettings), 0);
}

QTEST_MAIN(TstAdverts)
#include "tst_adverts.moc"
