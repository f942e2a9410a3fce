#include "platform/logic/Gbk.h"
#include "platform/logic/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using platform::fromGbk;
using platform::IniFile;
using platform::toGbk;

namespace {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(f.errorString()));
    f.write(bytes);
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The station file of a front desk as a person edits it: comments, blank lines between
// sections, spaces around names, a key before any section.
QString stationText(const QString& eol)
{
    QStringList lines = {
        QStringLiteral("; station settings"),
        QStringLiteral("Orphan=1"),
        QStringLiteral("[set]"),
        QStringLiteral("CBLX=false"),
        QStringLiteral("  panel1 = 16711680"),
        QStringLiteral(";panel2=0"),
        QStringLiteral("MoneyBoxFile=  C:\\pos\\drawer.exe  "),
        QStringLiteral(""),
        QStringLiteral("[KCset]"),
        QStringLiteral("CBLX=true"),
        QStringLiteral("备注=a=b"),
        QStringLiteral(""),
        QStringLiteral("[设置]"),
        QStringLiteral("店名=好味道"),
        QStringLiteral("[SET]"),
        QStringLiteral("RoomNo=true"),
    };
    return lines.join(eol) + eol;
}

} // namespace

class TstIni : public QObject
{
    Q_OBJECT

private slots:
    void gbkCodec();
    void chineseNamesAreStoredAsGbk();
    void lookup_data();
    void lookup();
    void typedReads_data();
    void typedReads();
    void writeChangesOnlyItsLine_data();
    void writeChangesOnlyItsLine();
    void eraseAndList();
    void missingFile();
    void namesAndValuesCannotAddLines();
    void twoWritersOfOneFileKeepEachOther();
};

void TstIni::gbkCodec()
{
    QCOMPARE(toGbk(QStringLiteral("中文 ok")), QByteArray("\xD6\xD0\xCE\xC4 ok"));
    QCOMPARE(fromGbk(QByteArray("\xB2\xCB\xB5\xA5")), QStringLiteral("菜单"));
    // GBK has no emoji: written as "?" rather than as bytes that read back as other text.
    QCOMPARE(toGbk(QStringLiteral("菜😀")), QByteArray("\xB2\xCB?"));
}

void TstIni::chineseNamesAreStoredAsGbk()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("PosSet.ini"));
    IniFile ini(path);
    QVERIFY(ini.writeString(QStringLiteral("前台设置"), QStringLiteral("店名"),
                            QStringLiteral(" 好味道 餐厅 ")));

    // A new file gets Windows line endings; the value keeps its spaces.
    const QByteArray onDisk = readBytes(path);
    QCOMPARE(onDisk, toGbk(QStringLiteral("[前台设置]\r\n店名= 好味道 餐厅 \r\n")));
    QVERIFY(!onDisk.contains(QStringLiteral("店名").toUtf8()));

    QCOMPARE(IniFile(path).readString(QStringLiteral("前台设置"), QStringLiteral("店名")),
             QStringLiteral(" 好味道 餐厅 "));
}

void TstIni::lookup_data()
{
    QTest::addColumn<QString>("eol");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QString dflt = QStringLiteral("<default>");
    for (const QString& eol : {QStringLiteral("\r\n"), QStringLiteral("\n")}) {
        const QString e =
            eol == QLatin1String("\n") ? QStringLiteral("LF ") : QStringLiteral("CRLF ");
        auto row = [&](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(e + QLatin1String(name)));
        };
        // clang-format off
        row("exact")                             << eol << "set"   << "CBLX"         << "false";
        row("section and key in other case")     << eol << "KCSET" << "cblx"         << "true";
        row("spaces around the key name")        << eol << "set"   << "panel1"       << " 16711680";
        row("value keeps its spaces")            << eol << "set"   << "MoneyBoxFile" << "  C:\\pos\\drawer.exe  ";
        row("value after the first equals sign") << eol << "KCset" << "备注"         << "a=b";
        row("chinese section")                   << eol << "设置"  << "店名"         << "好味道";
        row("same section again further down")   << eol << "set"   << "RoomNo"       << "true";
        row("commented key")                     << eol << "set"   << "panel2"       << dflt;
        row("key of another section")            << eol << "set"   << "店名"         << dflt;
        row("key before any section")            << eol << "set"   << "Orphan"       << dflt;
        row("missing key")                       << eol << "set"   << "KMonitor"     << dflt;
        row("missing section")                   << eol << "PosSet" << "CBLX"        << dflt;
        // clang-format on
    }
}

void TstIni::lookup()
{
    QFETCH(QString, eol);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("PosSet.ini"));
    writeBytes(path, toGbk(stationText(eol)));
    QCOMPARE(IniFile(path).readString(section, key, QStringLiteral("<default>")), expected);
}

void TstIni::typedReads_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("asInt");
    QTest::addColumn<int>("asBool"); // -1: the default
    QTest::newRow("number") << "16711680" << 16711680 << -1;
    QTest::newRow("number with spaces") << " 7 " << 7 << -1;
    QTest::newRow("negative") << "-3" << -3 << -1;
    QTest::newRow("not a number") << "12abc" << -99 << -1;
    QTest::newRow("empty") << "" << -99 << -1;
    QTest::newRow("true") << "true" << -99 << 1;
    QTest::newRow("TRUE") << "TRUE" << -99 << 1;
    QTest::newRow("false") << "false" << -99 << 0;
    QTest::newRow("one") << "1" << 1 << 1;
    QTest::newRow("zero") << "0" << 0 << 0;
    QTest::newRow("yes is no switch") << "yes" << -99 << -1;
}

void TstIni::typedReads()
{
    QFETCH(QString, text);
    QFETCH(int, asInt);
    QFETCH(int, asBool);
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("x.ini")));
    QVERIFY(ini.writeString(QStringLiteral("s"), QStringLiteral("k"), text));
    QCOMPARE(ini.readInt(QStringLiteral("s"), QStringLiteral("k"), -99), asInt);
    for (bool dflt : {false, true})
        QCOMPARE(ini.readBool(QStringLiteral("s"), QStringLiteral("k"), dflt),
                 asBool < 0 ? dflt : asBool == 1);
}

void TstIni::writeChangesOnlyItsLine_data()
{
    QTest::addColumn<QString>("eol");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("from"); // text replaced in the file, empty: file unchanged
    QTest::addColumn<QString>("to");

    for (const QString& eol : {QStringLiteral("\r\n"), QStringLiteral("\n")}) {
        const QString e =
            eol == QLatin1String("\n") ? QStringLiteral("LF ") : QStringLiteral("CRLF ");
        auto row = [&](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(e + QLatin1String(name)));
        };
        const QString n = eol;
        // clang-format off
        row("existing key")
            << eol << "set" << "CBLX" << "true"
            << "CBLX=false" + n << "CBLX=true" + n;
        row("existing key in other case keeps its spelling")
            << eol << "SET" << "PANEL1" << "255"
            << "  panel1 = 16711680" + n << "  panel1 =255" + n;
        row("key found in the repeated section")
            << eol << "set" << "roomno" << "false"
            << "RoomNo=true" + n << "RoomNo=false" + n;
        row("new key ends its section before the blank line")
            << eol << "set" << "KMonitor" << "0"
            << "drawer.exe  " + n + n + "[KCset]" << "drawer.exe  " + n + "KMonitor=0" + n + n + "[KCset]";
        row("new key in a section with no blank line after it")
            << eol << "设置" << "电话" << "123"
            << "店名=好味道" + n << "店名=好味道" + n + "电话=123" + n;
        row("new section at the end")
            << eol << "QuilletLog" << "2024-01-02 10:11:12" << "出错了"
            << "RoomNo=true" + n << "RoomNo=true" + n + "[QuilletLog]" + n + "2024-01-02 10:11:12=出错了" + n;
        row("same value leaves the file alone")
            << eol << "KCset" << "CBLX" << "true" << "" << "";
        // clang-format on
    }
}

void TstIni::writeChangesOnlyItsLine()
{
    QFETCH(QString, eol);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("PosSet.ini"));
    const QString before = stationText(eol);
    writeBytes(path, toGbk(before));

    QString expected = before;
    if (!from.isEmpty()) {
        QCOMPARE(before.count(from), 1);
        expected.replace(from, to);
    }
    IniFile ini(path);
    QVERIFY2(ini.writeString(section, key, value), qPrintable(ini.errorString()));
    QCOMPARE(fromGbk(readBytes(path)), expected);
    QCOMPARE(ini.readString(section, key), value);
    QVERIFY(!QFile::exists(path + QStringLiteral(".lock")));
}

void TstIni::eraseAndList()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("PosSet.ini"));
    const QString eol = QStringLiteral("\r\n");
    const QString before = stationText(eol);
    writeBytes(path, toGbk(before));
    IniFile ini(path);

    QCOMPARE(ini.sections(), (QStringList{"set", "KCset", "设置"}));
    // Keys of a section that occurs twice are gathered from both; a comment is no key.
    QCOMPARE(ini.keys(QStringLiteral("SET")),
             (QStringList{"CBLX", "panel1", "MoneyBoxFile", "RoomNo"}));
    QVERIFY(ini.hasSection(QStringLiteral("kcset")));
    QVERIFY(ini.hasKey(QStringLiteral("设置"), QStringLiteral("店名")));
    QVERIFY(!ini.hasKey(QStringLiteral("set"), QStringLiteral("panel2")));

    QVERIFY(ini.eraseKey(QStringLiteral("Set"), QStringLiteral("PANEL1")));
    QVERIFY(ini.eraseKey(QStringLiteral("set"), QStringLiteral("NoSuchKey")));
    QString expected = before;
    expected.remove(QStringLiteral("  panel1 = 16711680") + eol);
    QCOMPARE(fromGbk(readBytes(path)), expected);

    // Both parts of the repeated section go, each with everything up to the next header.
    QVERIFY(ini.eraseSection(QStringLiteral("set")));
    QCOMPARE(fromGbk(readBytes(path)),
             QStringList({"; station settings", "Orphan=1", "[KCset]", "CBLX=true", "备注=a=b", "",
                          "[设置]", "店名=好味道", ""})
                 .join(eol));
    QCOMPARE(ini.sections(), (QStringList{"KCset", "设置"}));
    QCOMPARE(ini.readString(QStringLiteral("set"), QStringLiteral("CBLX"), QStringLiteral("gone")),
             QStringLiteral("gone"));
}

void TstIni::missingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new/folder/errorlog.ini"));
    IniFile ini(path);
    QCOMPARE(ini.readString(QStringLiteral("MesaroLog"), QStringLiteral("k"), QStringLiteral("k")),
             QStringLiteral("k"));
    QVERIFY(ini.sections().isEmpty());
    QVERIFY(ini.eraseKey(QStringLiteral("MesaroLog"), QStringLiteral("k")));
    QVERIFY(ini.eraseSection(QStringLiteral("MesaroLog")));
    QVERIFY(!QFile::exists(path));

    QVERIFY2(ini.writeString(QStringLiteral("MesaroLog"), QStringLiteral("k"), QStringLiteral("v")),
             qPrintable(ini.errorString()));
    QCOMPARE(readBytes(path), QByteArray("[MesaroLog]\r\nk=v\r\n"));

    // A folder that cannot be made (a file stands in its place) is a failed write.
    IniFile blocked(path + QStringLiteral("/under-a-file.ini"));
    QVERIFY(!blocked.writeString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v")));
    QVERIFY(!blocked.errorString().isEmpty());
}

void TstIni::namesAndValuesCannotAddLines()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("errorlog.ini"));
    IniFile ini(path);
    // An error text from the database may run over several lines.
    QVERIFY(ini.writeString(QStringLiteral("CorvaneALog"), QStringLiteral("2024-01-02 10:11:12"),
                            QStringLiteral("first\r\n[set]\nCBLX=true\rend")));
    QCOMPARE(ini.readString(QStringLiteral("CorvaneALog"), QStringLiteral("2024-01-02 10:11:12")),
             QStringLiteral("first [set] CBLX=true end"));
    QCOMPARE(ini.sections(), QStringList{"CorvaneALog"});
    QCOMPARE(ini.keys(QStringLiteral("CorvaneALog")).size(), 1);

    const QByteArray before = readBytes(path);
    const QList<std::pair<QString, QString>> refused = {{"", "k"},    {"a]b", "k"}, {"a\nb", "k"},
                                                        {"s", ""},    {"s", "a=b"}, {"s", "a\r\nb"},
                                                        {"s", "[x]"}, {"s", ";x"}};
    for (const auto& [section, key] : refused) {
        QVERIFY2(!ini.writeString(section, key, QStringLiteral("v")),
                 qPrintable(section + "/" + key));
        QVERIFY(!ini.errorString().isEmpty());
    }
    QCOMPARE(readBytes(path), before);
}

void TstIni::twoWritersOfOneFileKeepEachOther()
{
    // Mesaro and Quillet each hold the station file open and write their own section.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("PosSet.ini"));
    IniFile mesaro(path);
    IniFile quillet(path);
    QCOMPARE(mesaro.readString(QStringLiteral("set"), QStringLiteral("CBLX")), QString());
    QCOMPARE(quillet.readString(QStringLiteral("KCset"), QStringLiteral("CBLX")), QString());

    QVERIFY(
        mesaro.writeString(QStringLiteral("set"), QStringLiteral("CBLX"), QStringLiteral("true")));
    QVERIFY(quillet.writeString(QStringLiteral("KCset"), QStringLiteral("CBLX"),
                                QStringLiteral("false")));
    QVERIFY(mesaro.writeString(QStringLiteral("set"), QStringLiteral("RoomNo"),
                               QStringLiteral("true")));

    QCOMPARE(readBytes(path),
             QByteArray("[set]\r\nCBLX=true\r\nRoomNo=true\r\n[KCset]\r\nCBLX=false\r\n"));
    QCOMPARE(quillet.readString(QStringLiteral("set"), QStringLiteral("RoomNo")),
             QStringLiteral("true"));
    QCOMPARE(mesaro.readString(QStringLiteral("KCset"), QStringLiteral("CBLX")),
             QStringLiteral("false"));
}

QTEST_GUILESS_MAIN(TstIni)
#include "tst_ini.moc"
