/*
 * Tests IniFile, the GBK conversion under it and the lock file that keeps writers apart. Tests
 * within one process put known bytes into a temporary folder, act through IniFile and compare the
 * file's contents afterwards, so that a change to another line shows. For locks and permissions
 * the executable starts itself again with a mode as first argument, and main then runs one of the
 * small writer functions instead of the test suite. Parent and child share the ini path, text on
 * standard output and the exit code.
 */
#include "platform/logic/FileLock.h"
#include "platform/logic/Gbk.h"
#include "platform/logic/IniFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

using platform::FileLock;
using platform::fromGbk;
using platform::IniFile;
using platform::toGbk;

namespace {

// These are matched by main against the first argument, before QtTest gets to see the command
// line.
const char* const kHoldLockMode = "--hold-lock";
const char* const kHalfLockMode = "--half-lock";
const char* const kWriteMode = "--write";
const char* const kWriteManyMode = "--write-many";

// Child modes stay until killed, or a minute at most so that a child of a crashed test
// does not linger.
void waitToBeKilled(const char* ready)
{
    // startChild waits for this line. Standard output is a pipe here and therefore buffered, so
    // without the flush the parent would see nothing during the sleep.
    std::printf("%s\n", ready);
    std::fflush(stdout);
    ::sleep(60);
}

// A writer that holds the ini file's lock, as IniFile takes it.
int holdLock(const char* iniPath)
{
    // The lock is a local object, so it is held for the whole wait. A kill skips its destructor,
    // which is how the tests get a lock file left behind.
    FileLock lock(QFile::decodeName(iniPath) + QStringLiteral(".lock"));
    // On failure no ready line is printed, so startChild returns false and the test stops there.
    if (!lock.tryLock(5000))
        return 2;
    waitToBeKilled("held");
    return 0;
}

// A writer stopped between making its lock file and writing itself into it: the file is
// there and empty, and the system lock a writer takes first is on it.
int halfLock(const char* iniPath)
{
    const QByteArray lockPath = QByteArray(iniPath) + ".lock";
    // O_EXCL makes this fail if a lock file already exists. The descriptor is deliberately left
    // open: the system lock belongs to it and ends with the process, while the file itself stays.
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_EXCL, 0666);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return 2;
    waitToBeKilled("made");
    return 0;
}

// One write, its error on standard output.
int writeOnce(const char* iniPath)
{
    // The exit code tells the outcome, 0 for written and 1 for refused, and the parent reads the
    // reason from the printed line.
    IniFile ini(QFile::decodeName(iniPath));
    const bool ok =
        ini.writeString(QStringLiteral("set"), QStringLiteral("CBLX"), QStringLiteral("true"));
    std::printf("%s\n", ini.errorString().toLocal8Bit().constData());
    return ok ? 0 : 1;
}

// Many writes of keys of its own, each taking the lock anew.
int writeMany(const char* iniPath, const char* prefix, int count)
{
    // The prefix keeps the writers' keys apart: "w2_" with a count of 25 gives w2_0 to w2_24, all
    // in the section "set". The first failed write ends the run, and its message is what the
    // parent shows.
    IniFile ini(QFile::decodeName(iniPath));
    for (int i = 0; i < count; ++i)
        if (!ini.writeInt(QStringLiteral("set"), QString::fromLatin1(prefix) + QString::number(i),
                          i)) {
            std::printf("%s\n", ini.errorString().toLocal8Bit().constData());
            return 1;
        }
    return 0;
}

// Starts this same executable in a child mode and returns true only once its first line equals the
// ready word. After that the caller may rely on the child having its lock.
bool startChild(QProcess& child, const char* mode, const QString& iniPath, const QByteArray& ready)
{
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode), iniPath});
    if (!child.waitForStarted(5000))
        return false;
    // A read may deliver only part of a line, so the wait repeats until a whole one is there. The
    // five seconds apply to each wait, and a child that exits early ends the loop with false.
    while (!child.canReadLine())
        if (!child.waitForReadyRead(5000))
            return false;
    return child.readLine().trimmed() == ready;
}

// A failed open marks the test as failed but returns from this helper only. The file is closed
// when f goes out of scope, so the bytes are on disk before the caller goes on.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(f.errorString()));
    f.write(bytes);
}

// A file that is missing or cannot be opened gives an empty array, the same as an empty file.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The station file of a front desk as a person edits it: comments, blank lines between
// sections, spaces around names, a key before any section.
QString stationText(const QString& eol)
{
    // [set] and [SET] are one section in two parts, and CBLX occurs in both [set] and [KCset] with
    // different values. Tests search this text for fragments that must occur exactly once, so a
    // new line here must not repeat one of them.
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
    // join puts line ends only between the lines; the one added here closes the last line.
    return lines.join(eol) + eol;
}

} // namespace

// The class has no fields, and each test that touches files makes its own temporary folder, so the
// tests can run singly or in another order.
class TstIni : public QObject
{
    Q_OBJECT

private slots:
    void gbkCodec();
    void chineseNamesAreStoredAsGbk();
    void severalKeysInOneSave();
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
    void untouchedLinesKeepTheirBytes_data();
    void untouchedLinesKeepTheirBytes();
    void byteOrderMark_data();
    void byteOrderMark();
    void lockLeftByADeadWriter_data();
    void lockLeftByADeadWriter();
    void lockOfALiveWriterIsKept();
    void folderWithoutWritePermission();
    void writersInSeveralProcesses();
};

void TstIni::gbkCodec()
{
    // Each Chinese character takes two bytes, while ASCII stays at one byte each.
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
    // Rules out UTF-8 on disk, where these two characters would take six bytes instead of four.
    QVERIFY(!onDisk.contains(QStringLiteral("店名").toUtf8()));

    // A new IniFile is used for reading, so the value must come from the file and not from
    // anything the writing object might hold.
    QCOMPARE(IniFile(path).readString(QStringLiteral("前台设置"), QStringLiteral("店名")),
             QStringLiteral(" 好味道 餐厅 "));
}

void TstIni::severalKeysInOneSave()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("PosSet.ini"));
    // The section and key are spelled [SET] and AREA here but asked for as "set" and "Area" below.
    // [KCset] has a key of the same name, which must stay as it is.
    const QByteArray before = toGbk(QStringLiteral("; 站点\r\n[KCset]\r\nArea=外卖\r\n[SET]\r\nAREA=大厅\r\n"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(before);
    f.close();
    IniFile ini(path);
    // One name that cannot be written: nothing of the batch is.
    QVERIFY(!ini.writeStrings(QStringLiteral("set"), {{QStringLiteral("Area"), QStringLiteral("包房")},
                                                      {QStringLiteral("bad=key"), QStringLiteral("1")}}));
    // The pair before the bad one was valid, so the unchanged file shows that a batch is written
    // as a whole or not at all.
    QVERIFY(ini.errorString().contains(QStringLiteral("bad=key")));
    QCOMPARE(readBytes(path), before);
    // A batch changes the keys where they stand, in their spelling, and adds the others.
    QVERIFY2(ini.writeStrings(QStringLiteral("set"), {{QStringLiteral("Area"), QStringLiteral("包房")},
                                                      {QStringLiteral("title"), QStringLiteral("2")},
                                                      {QStringLiteral("WMSale"), QStringLiteral("true")}}),
             qPrintable(ini.errorString()));
    // Only the value 大厅 turns into 包房, behind the old spelling AREA. The two keys not found follow
    // at the end of the section in the order of the batch.
    QCOMPARE(readBytes(path), toGbk(QStringLiteral("; 站点\r\n[KCset]\r\nArea=外卖\r\n[SET]\r\nAREA=包房\r\n"
                                                   "title=2\r\nWMSale=true\r\n")));
}

void TstIni::lookup_data()
{
    QTest::addColumn<QString>("eol");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // This text occurs nowhere in the station file, so a row expecting it can pass only if the key
    // was not found.
    const QString dflt = QStringLiteral("<default>");
    // Every case runs with both line ends. With CRLF a reader that splits at the line feed alone
    // would return "false" with a carriage return after it.
    for (const QString& eol : {QStringLiteral("\r\n"), QStringLiteral("\n")}) {
        const QString e =
            eol == QLatin1String("\n") ? QStringLiteral("LF ") : QStringLiteral("CRLF ");
        // The prefix gives each case two distinct row names, such as "CRLF exact" and "LF exact".
        auto row = [&](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(e + QLatin1String(name)));
        };
        // clang-format off
        row("exact")                             << eol << "set"   << "CBLX"         << "false";
        // CBLX is false in [set] and true in [KCset], so the value also shows that the right
        // section was searched.
        row("section and key in other case")     << eol << "KCSET" << "cblx"         << "true";
        // Spaces are dropped around the name but kept in the value: "  panel1 = 16711680" is the
        // key "panel1" with a value that starts with a space.
        row("spaces around the key name")        << eol << "set"   << "panel1"       << " 16711680";
        row("value keeps its spaces")            << eol << "set"   << "MoneyBoxFile" << "  C:\\pos\\drawer.exe  ";
        row("value after the first equals sign") << eol << "KCset" << "备注"         << "a=b";
        row("chinese section")                   << eol << "设置"  << "店名"         << "好味道";
        // RoomNo stands only under the later [SET], so the search must go on after the first
        // matching section has ended.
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
    // The number is read despite the spaces. As a switch 7 is neither 0 nor 1, so readBool gives
    // the default.
    QTest::newRow("number with spaces") << " 7 " << 7 << -1;
    QTest::newRow("negative") << "-3" << -3 << -1;
    // A number followed by other text is not cut down to 12; the whole value counts as unreadable
    // and the default is returned.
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
    // No row stores -99, so this result means that the default was used.
    QCOMPARE(ini.readInt(QStringLiteral("s"), QStringLiteral("k"), -99), asInt);
    // Both defaults are tried because a row marked -1 must follow whichever one is passed in. With
    // a single default, a fixed answer of the same value would pass as well.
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
        // Everything up to the equals sign is kept and everything after it is replaced. The space
        // that stood before 16711680 belonged to the old value, so it goes too.
        row("existing key in other case keeps its spelling")
            << eol << "SET" << "PANEL1" << "255"
            << "  panel1 = 16711680" + n << "  panel1 =255" + n;
        // The key must be changed under the later [SET] where it stands, not added to the first
        // [set].
        row("key found in the repeated section")
            << eol << "set" << "roomno" << "false"
            << "RoomNo=true" + n << "RoomNo=false" + n;
        // Of the two parts of the section the first one gets the new key, after its last line that
        // is not blank, so the gap before [KCset] stays.
        row("new key ends its section before the blank line")
            << eol << "set" << "KMonitor" << "0"
            << "drawer.exe  " + n + n + "[KCset]" << "drawer.exe  " + n + "KMonitor=0" + n + n + "[KCset]";
        row("new key in a section with no blank line after it")
            << eol << "设置" << "电话" << "123"
            << "店名=好味道" + n << "店名=好味道" + n + "电话=123" + n;
        // A key may contain spaces, hyphens and colons, as this time stamp does.
        row("new section at the end")
            << eol << "QuilletLog" << "2024-01-02 10:11:12" << "出错了"
            << "RoomNo=true" + n << "RoomNo=true" + n + "[QuilletLog]" + n + "2024-01-02 10:11:12=出错了" + n;
        // The empty "from" makes the test expect the file exactly as it was.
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
        // QString::replace changes every occurrence, so a fragment found twice would make the
        // expected text wrong.
        QCOMPARE(before.count(from), 1);
        expected.replace(from, to);
    }
    IniFile ini(path);
    QVERIFY2(ini.writeString(section, key, value), qPrintable(ini.errorString()));
    QCOMPARE(fromGbk(readBytes(path)), expected);
    QCOMPARE(ini.readString(section, key), value);
    // The lock file must be gone after a write, and also after one that found the value already in
    // place.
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

    // A repeated section is listed once, at its first place and in its first spelling. The key
    // before any header adds no section.
    QCOMPARE(ini.sections(), (QStringList{"set", "KCset", "设置"}));
    // Keys of a section that occurs twice are gathered from both; a comment is no key.
    QCOMPARE(ini.keys(QStringLiteral("SET")),
             (QStringList{"CBLX", "panel1", "MoneyBoxFile", "RoomNo"}));
    QVERIFY(ini.hasSection(QStringLiteral("kcset")));
    QVERIFY(ini.hasKey(QStringLiteral("设置"), QStringLiteral("店名")));
    QVERIFY(!ini.hasKey(QStringLiteral("set"), QStringLiteral("panel2")));

    QVERIFY(ini.eraseKey(QStringLiteral("Set"), QStringLiteral("PANEL1")));
    // Erasing a key that is not there counts as success and changes nothing.
    QVERIFY(ini.eraseKey(QStringLiteral("set"), QStringLiteral("NoSuchKey")));
    QString expected = before;
    // The line goes together with its line end, so no blank line is left in its place.
    expected.remove(QStringLiteral("  panel1 = 16711680") + eol);
    QCOMPARE(fromGbk(readBytes(path)), expected);

    // Both parts of the repeated section go, each with everything up to the next header.
    QVERIFY(ini.eraseSection(QStringLiteral("set")));
    // The comment and the key above the first header stay. The blank line before [KCset] belonged
    // to the erased part and is gone, while the one before [设置] belongs to [KCset] and remains.
    // The empty last entry stands for the final line end.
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
    // Neither of the two folders exists yet.
    const QString path = dir.filePath(QStringLiteral("new/folder/errorlog.ini"));
    IniFile ini(path);
    QCOMPARE(ini.readString(QStringLiteral("MesaroLog"), QStringLiteral("k"), QStringLiteral("k")),
             QStringLiteral("k"));
    QVERIFY(ini.sections().isEmpty());
    QVERIFY(ini.eraseKey(QStringLiteral("MesaroLog"), QStringLiteral("k")));
    QVERIFY(ini.eraseSection(QStringLiteral("MesaroLog")));
    // Reading and erasing succeed on a missing file without creating it; only a write does that.
    QVERIFY(!QFile::exists(path));

    // The write makes the missing folders as well as the file.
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
    // Each line break in the value becomes one space, and a carriage return with its line feed
    // counts as one break. The text that looks like a header and a key thus stays inside the
    // value.
    QCOMPARE(ini.readString(QStringLiteral("CorvaneALog"), QStringLiteral("2024-01-02 10:11:12")),
             QStringLiteral("first [set] CBLX=true end"));
    QCOMPARE(ini.sections(), QStringList{"CorvaneALog"});
    QCOMPARE(ini.keys(QStringLiteral("CorvaneALog")).size(), 1);

    const QByteArray before = readBytes(path);
    // Each of these names would be read back as something else. The key "a=b" with the value "v"
    // would give the line "a=b=v", which is the key "a" with the value "b=v"; ";x" would turn into
    // a comment and "[x]" into a header.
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
    // Both objects read before anything is written, so both have seen the file as missing. A
    // writer that saved from that earlier view would drop the other's section.
    QCOMPARE(mesaro.readString(QStringLiteral("set"), QStringLiteral("CBLX")), QString());
    QCOMPARE(quillet.readString(QStringLiteral("KCset"), QStringLiteral("CBLX")), QString());

    QVERIFY(
        mesaro.writeString(QStringLiteral("set"), QStringLiteral("CBLX"), QStringLiteral("true")));
    QVERIFY(quillet.writeString(QStringLiteral("KCset"), QStringLiteral("CBLX"),
                                QStringLiteral("false")));
    // [set] is no longer the last section by now, so this key has to go in between CBLX and
    // [KCset].
    QVERIFY(mesaro.writeString(QStringLiteral("set"), QStringLiteral("RoomNo"),
                               QStringLiteral("true")));

    QCOMPARE(readBytes(path),
             QByteArray("[set]\r\nCBLX=true\r\nRoomNo=true\r\n[KCset]\r\nCBLX=false\r\n"));
    // Each object sees the other's value without being made anew.
    QCOMPARE(quillet.readString(QStringLiteral("set"), QStringLiteral("RoomNo")),
             QStringLiteral("true"));
    QCOMPARE(mesaro.readString(QStringLiteral("KCset"), QStringLiteral("CBLX")),
             QStringLiteral("false"));
}

void TstIni::untouchedLinesKeepTheirBytes_data()
{
    // The file contents are bytes and not text, since some rows hold sequences that do not survive
    // decoding.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    const QByteArray gbk = toGbk(QStringLiteral("店名=好味道"));
    // "\x81\x20" and a lone "\xFF" are no GBK: decoded and encoded again they would become
    // other bytes.
    const QByteArray broken = QByteArray("Note=\x81\x20 \xFF");
    // clang-format off
    QTest::newRow("mixed line ends")
        << QByteArray("[set]\r\nA=1\nB=2\r\n[KCset]\nC=3\n")
        << "set" << "B" << "9"
        << QByteArray("[set]\r\nA=1\nB=9\r\n[KCset]\nC=3\n");
    // The first line ends in a bare line feed, so the new line does too, although the line right
    // before it ends in CRLF.
    QTest::newRow("new key takes the file's first line end")
        << QByteArray("[set]\nA=1\r\n\r\n[KCset]\r\n")
        << "set" << "B" << "2"
        << QByteArray("[set]\nA=1\r\nB=2\n\r\n[KCset]\r\n");
    // The header is found despite the spaces inside its brackets. In the changed line the tab
    // before the equals sign stays, and the tab after it goes with the old value.
    QTest::newRow("odd spacing, tabs and comments stay")
        << QByteArray("; top\r\n [ set ] \r\n\tA =  1 \r\n;A=old\r\n  # note\r\nB\t=\t2\r\n")
        << "set" << "B" << "3"
        << QByteArray("; top\r\n [ set ] \r\n\tA =  1 \r\n;A=old\r\n  # note\r\nB\t=3\r\n");
    QTest::newRow("bytes that are no GBK in another line")
        << QByteArray("[set]\r\n" + broken + "\r\n" + gbk + "\r\nA=1\r\n")
        << "set" << "A" << "好"
        << QByteArray("[set]\r\n" + broken + "\r\n" + gbk + "\r\nA=" + toGbk(QStringLiteral("好")) + "\r\n");
    // The key is passed in as the decoded form of the same bytes, which is what the name in the
    // file must match. The name is then not encoded again, so its byte stays as it was.
    QTest::newRow("a name that is no GBK keeps its bytes")
        << QByteArray("[set]\r\nK\xFF=1\r\n")
        << "set" << fromGbk("K\xFF") << "2"
        << QByteArray("[set]\r\nK\xFF=2\r\n");
    QTest::newRow("no line end at the end, changed key")
        << QByteArray("[set]\nA=1\nB=2")
        << "set" << "B" << "3"
        << QByteArray("[set]\nA=1\nB=3");
    // A line end is put between the old last line and the new one, and the file still ends without
    // one.
    QTest::newRow("no line end at the end, new key")
        << QByteArray("[set]\nA=1")
        << "set" << "B" << "2"
        << QByteArray("[set]\nA=1\nB=2");
    // The lone carriage return at the end must survive a change made two lines above it.
    QTest::newRow("a carriage return closing the file")
        << QByteArray("[set]\r\nA=1\r\nB=2\r")
        << "set" << "A" << "3"
        << QByteArray("[set]\r\nA=3\r\nB=2\r");
    // Here two line ends are added, one before the header and one after it, both CRLF like the
    // first line. The new last line gets none.
    QTest::newRow("no line end at the end, new section")
        << QByteArray("[set]\r\nA=1")
        << "KCset" << "B" << "2"
        << QByteArray("[set]\r\nA=1\r\n[KCset]\r\nB=2");
    // clang-format on
}

void TstIni::untouchedLinesKeepTheirBytes()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("PosSet.ini"));
    writeBytes(path, before);
    IniFile ini(path);
    QVERIFY2(ini.writeString(section, key, value), qPrintable(ini.errorString()));
    QCOMPARE(readBytes(path), after);
    // Reading with a new object shows that the bytes just compared also parse back to the value.
    QCOMPARE(IniFile(path).readString(section, key), value);
}

void TstIni::byteOrderMark_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after"); // the file after the write, mark excluded

    // This must stay equal to the text that byteOrderMark writes, because the "same value" row
    // expects it back unchanged.
    const QByteArray body = QStringLiteral("[设置]\r\n店名=好味道\r\n[set]\r\nA=1\r\n").toUtf8();
    // clang-format off
    QTest::newRow("key of the first section")
        << "店名" << "新店"
        << QStringLiteral("[设置]\r\n店名=新店\r\n[set]\r\nA=1\r\n").toUtf8();
    QTest::newRow("new key in the first section")
        << "电话" << "123"
        << QStringLiteral("[设置]\r\n店名=好味道\r\n电话=123\r\n[set]\r\nA=1\r\n").toUtf8();
    QTest::newRow("same value") << "店名" << "好味道" << body;
    // clang-format on
}

void TstIni::byteOrderMark()
{
    // Saved as UTF-8 by an editor: the mark stands before the first section's header.
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    const QByteArray bom("\xEF\xBB\xBF");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("PosSet.ini"));
    writeBytes(path, bom + QStringLiteral("[设置]\r\n店名=好味道\r\n[set]\r\nA=1\r\n").toUtf8());

    IniFile ini(path);
    // If the mark were taken as part of the first line, the header of [设置] would not be recognised
    // and only "set" would be listed.
    QCOMPARE(ini.sections(), (QStringList{"设置", "set"}));
    QCOMPARE(ini.readString(QStringLiteral("设置"), QStringLiteral("店名")),
             QStringLiteral("好味道"));
    QVERIFY2(ini.writeString(QStringLiteral("设置"), key, value), qPrintable(ini.errorString()));
    // The file keeps its encoding as well as its mark: the new value is stored as UTF-8 and not as
    // GBK.
    QCOMPARE(readBytes(path), bom + after);
    QCOMPARE(IniFile(path).readString(QStringLiteral("设置"), key), value);
}

void TstIni::lockLeftByADeadWriter_data()
{
    // With a mode given, a child process makes the lock file and the content column is not used.
    QTest::addColumn<QByteArray>("childMode"); // empty: no process, the lock file as given
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("killed before writing itself into the lock")
        << QByteArray(kHalfLockMode) << QByteArray();
    QTest::newRow("killed while holding the lock") << QByteArray(kHoldLockMode) << QByteArray();
    QTest::newRow("empty lock file, no writer") << QByteArray() << QByteArray();
    QTest::newRow("unreadable lock file, no writer") << QByteArray() << QByteArray("\x01\x02\xFF");
    QTest::newRow("owner that no longer runs")
        << QByteArray() << QByteArray("999999999\nMesaro\n\n");
}

void TstIni::lockLeftByADeadWriter()
{
    // The lock file was just made: the old rule waited half a minute for any lock file
    // whose owner it could not read before taking it over.
    QFETCH(QByteArray, childMode);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("PosSet.ini"));
    const QString lockPath = path + QStringLiteral(".lock");
    writeBytes(path, "[set]\r\nCBLX=false\r\n");
    if (childMode.isEmpty()) {
        writeBytes(lockPath, content);
    } else {
        QProcess child;
        const QByteArray ready = childMode == kHalfLockMode ? "made" : "held";
        QVERIFY(startChild(child, childMode.constData(), path, ready));
        QVERIFY(QFile::exists(lockPath));
        // While the child lives the lock counts as held in both modes, even where the lock file is
        // still empty. The file's content alone therefore cannot decide whether a writer exists.
        FileLock other(lockPath);
        QVERIFY(!other.tryLock(50));
        QCOMPARE(other.error(), FileLock::Error::Busy);
        child.kill(); // SIGKILL: no chance to clean up
        // The system lock is released only when the process has ended, so the write below must not
        // start earlier.
        QVERIFY(child.waitForFinished(5000));
        // Makes sure that the case is real: the writer is gone and its lock file is still there.
        QVERIFY(QFile::exists(lockPath));
    }

    IniFile ini(path);
    // The write must take over what was left behind instead of reporting the file as locked.
    QVERIFY2(ini.writeString(QStringLiteral("set"), QStringLiteral("CBLX"), QStringLiteral("true")),
             qPrintable(ini.errorString()));
    QCOMPARE(readBytes(path), QByteArray("[set]\r\nCBLX=true\r\n"));
    QVERIFY(!QFile::exists(lockPath));
}

void TstIni::lockOfALiveWriterIsKept()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("PosSet.ini"));
    writeBytes(path, "[set]\r\nCBLX=false\r\n");
    QProcess child;
    // Once this returns, the child has printed "held" and so has the lock.
    QVERIFY(startChild(child, kHoldLockMode, path, "held"));

    FileLock mine(path + QStringLiteral(".lock"));
    QVERIFY(!mine.tryLock(200));
    QCOMPARE(mine.error(), FileLock::Error::Busy);
    QVERIFY(mine.errorString().contains(path + QStringLiteral(".lock")));

    // Once the holder has gone the normal way, the next writer gets the lock.
    child.kill();
    QVERIFY(child.waitForFinished(5000));
    // A wait of 0 allows no delay, so the left-over file must be taken over at the first attempt.
    QVERIFY(mine.tryLock(0));
    QVERIFY(mine.isLocked());
    // The lock also keeps out a second object in the same process. It can be taken only after
    // unlock, which removes the file.
    FileLock second(path + QStringLiteral(".lock"));
    QVERIFY(!second.tryLock(0));
    mine.unlock();
    QVERIFY(!QFile::exists(path + QStringLiteral(".lock")));
    QVERIFY(second.tryLock(0));
}

void TstIni::folderWithoutWritePermission()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("readonly"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/PosSet.ini");
    writeBytes(path, "[set]\r\nCBLX=false\r\n");
    // QTemporaryDir makes a folder that its owner alone can enter. Others need these rights to
    // reach the ini file when the write runs as another user.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner | QFile::ReadOther |
                                                  QFile::ExeOther));
    // Without write permission on the folder no new file can be made in it, the lock file
    // included.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                              QFile::ExeOther));

    // The write runs in a process of its own, so that the superuser, whom no permission
    // stops, can run it as nobody.
    QProcess child;
    if (::geteuid() == 0)
        child.setChildProcessModifier([] {
            // The group has to change first, because after setuid the process no longer has the
            // right to do so. _exit ends the forked child without running the parent's exit
            // handlers, and 3 differs from the 0 and 1 that writeOnce returns.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
        });
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kWriteMode), path});
    QVERIFY(child.waitForFinished(10000));
    const QString error = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
    // In both cases the write never ran, so there is nothing to judge.
    if (child.exitCode() == 3 || child.error() == QProcess::FailedToStart)
        QSKIP("cannot run the write as a user without rights");
    QCOMPARE(child.exitCode(), 1);
    // A lock file that cannot be created must be reported as a lack of permission, not as a lock
    // held by someone else.
    QVERIFY2(!error.contains(QStringLiteral("locked")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("cannot be written")), qPrintable(error));
    // The expected system text is looked up here because it depends on the language setting, which
    // the child inherits.
    QVERIFY2(error.contains(QString::fromLocal8Bit(std::strerror(EACCES))), qPrintable(error));
    QCOMPARE(readBytes(path), QByteArray("[set]\r\nCBLX=false\r\n"));
    QVERIFY(!QFile::exists(path + QStringLiteral(".lock")));
    // The owner needs write permission again so that QTemporaryDir can remove what is in the
    // folder.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TstIni::writersInSeveralProcesses()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("errorlog.ini"));
    constexpr int kWriters = 4;
    constexpr int kKeys = 25;
    // QProcess can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.push_back(std::make_unique<QProcess>());
        // All writers are started before the first one is waited for, so that their writes
        // overlap.
        writers.back()->start(QCoreApplication::applicationFilePath(),
                              {QString::fromLatin1(kWriteManyMode), path,
                               QStringLiteral("w%1_").arg(w), QString::number(kKeys)});
    }
    for (auto& p : writers) {
        QVERIFY(p->waitForFinished(60000));
        QVERIFY2(p->exitCode() == 0, p->readAllStandardOutput().constData());
    }
    const QStringList keys = IniFile(path).keys(QStringLiteral("set"));
    // Four writers with 25 keys each make 100. A write based on an outdated copy of the file would
    // drop keys of another writer, and the count would fall short.
    QCOMPARE(keys.size(), kWriters * kKeys);
    QVERIFY(!QFile::exists(path + QStringLiteral(".lock")));
}

int main(int argc, char** argv)
{
    // The child modes are handled before QtTest gets the arguments, as it would reject them as
    // unknown options. This mode needs five: program, mode, path, prefix and count.
    if (argc >= 5 && qstrcmp(argv[1], kWriteManyMode) == 0)
        return writeMany(argv[2], argv[3], std::atoi(argv[4]));
    if (argc >= 3 && qstrcmp(argv[1], kHoldLockMode) == 0)
        return holdLock(argv[2]);
    if (argc >= 3 && qstrcmp(argv[1], kHalfLockMode) == 0)
        return halfLock(argv[2]);
    if (argc >= 3 && qstrcmp(argv[1], kWriteMode) == 0)
        return writeOnce(argv[2]);
    // The tests need the application object, since applicationFilePath gives them the program to
    // start as a child.
    QCoreApplication app(argc, argv);
    TstIni test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_ini.moc"
