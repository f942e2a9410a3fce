/*
 * Checks how names are turned into paths below one program folder, and how programs there or on
 * PATH are started. Each test function and data row gets a fresh folder from init(); cleanup()
 * puts PATH back before dropping it. Starts are observed through a file: a shell script records
 * its arguments in "started", and the test polls for that file and compares its lines. Tests that
 * need PATH first call makeBin(), which narrows it to a folder of such scripts, so lookups through
 * PATH see nothing else.
 */
#include "platform/logic/ProgramFolder.h"
#include "platform/logic/ProgramStarter.h"
#include "platform/logic/SettingsStore.h"
#include "testsupport/ProgramFolderFixture.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace platform;

namespace {

// A failing QVERIFY returns from this helper only: the test is marked failed, but the caller
// carries on. The execute bits are added to the permissions the file already has.
void makeFile(const QString& path, const QByteArray& content, bool executable)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    if (executable)
        QVERIFY(f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeUser));
}

// Splits at newlines and drops the one empty piece after a final newline, so "a\nb\n" gives a and
// b. An empty last argument still shows up as an empty line, since only one piece is removed. A
// file that can't be opened reads as an empty list.
QStringList readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

class TstProgramFolder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void programDirFollowsSetting();
    void programPath_data();
    void programPath();
    void markersAndProgramFiles_data();
    void markersAndProgramFiles();
    void startedProgramGetsArgumentsVerbatim();
    void calculator_data();
    void calculator();
    void outsideProgramGetsArgumentsVerbatim();

private:
    // A folder that is all of PATH, holding stand-in programs that note their start.
    QString makeBin(const QStringList& programs, const QStringList& notExecutable = {});
    // PATH as it was before makeBin() changed it; null means it has not been changed, so cleanup()
    // leaves the environment alone.
    QByteArray m_path;
    std::unique_ptr<testsupport::ProgramFolderFixture> m_dir;
};

void TstProgramFolder::init()
{
    m_dir = std::make_unique<testsupport::ProgramFolderFixture>();
}

void TstProgramFolder::cleanup()
{
    if (!m_path.isNull())
        qputenv("PATH", m_path);
    m_path = QByteArray();
    m_dir.reset();
}

void TstProgramFolder::programDirFollowsSetting()
{
    QCOMPARE(programDir(), m_dir->path());
    qunsetenv("KALO_PROGRAM_DIR");
    QCOMPARE(programDir(), QCoreApplication::applicationDirPath());
}

void TstProgramFolder::programPath_data()
{
    QTest::addColumn<QString>("rel");
    QTest::addColumn<QString>("expected"); // below the program folder
    // clang-format off
    QTest::newRow("windows style")         << "\\Report\\sysDit.mdb"      << "/Report/sysDit.mdb";
    QTest::newRow("leading slash")         << "/Report/sysDit.mdb"        << "/Report/sysDit.mdb";
    QTest::newRow("plain")                 << "Template/Template"         << "/Template/Template";
    QTest::newRow("marker")                << "\\net"                     << "/net";
    // Backslashes count as separators, and empty and "." parts vanish: of tmp, "", "." and Temp.db
    // only /tmp/Temp.db is left.
    QTest::newRow("doubled and dot parts") << "tmp//.\\Temp.db"           << "/tmp/Temp.db";
    QTest::newRow("inner parent")          << "Data\\..\\Report\\a.rmf"   << "/Report/a.rmf";
    // A ".." with nothing left to remove is dropped, so both go and etc/passwd is looked for below
    // the program folder.
    QTest::newRow("cannot climb out")      << "..\\..\\etc\\passwd"       << "/etc/passwd";
    QTest::newRow("the folder itself")     << ""                          << "";
    // clang-format on
}

void TstProgramFolder::programPath()
{
    QFETCH(QString, rel);
    QFETCH(QString, expected);
    // The qualifier is needed: inside the class, programPath alone names this test slot.
    QCOMPARE(platform::programPath(rel), m_dir->path() + expected);
}

void TstProgramFolder::markersAndProgramFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("marker");
    QTest::addColumn<bool>("program");
    QTest::newRow("marker net") << "\\net" << true << false;
    QTest::newRow("marker Master") << "Master" << true << false;
    QTest::newRow("absent marker") << "\\noCard" << false << false;
    // On disk the file is called Quillet. A program lookup drops ".exe" and a marker lookup does
    // not, so "Quillet.exe" is a program but no marker, while the bare name is both.
    QTest::newRow("program with exe") << "Quillet.exe" << false << true;
    QTest::newRow("program with path and exe") << "\\Quillet.exe" << false << true;
    QTest::newRow("program bare") << "Quillet" << true << true;
    QTest::newRow("file that is not executable") << "Mesaro.exe" << false << false;
    QTest::newRow("absent program") << "Sardeno.exe" << false << false;
    QTest::newRow("folder is no program") << "Report" << true << false;
}

void TstProgramFolder::markersAndProgramFiles()
{
    QFETCH(QString, name);
    QFETCH(bool, marker);
    QFETCH(bool, program);
    makeFile(m_dir->filePath(QStringLiteral("net")), {}, false);
    makeFile(m_dir->filePath(QStringLiteral("Master")), {}, false);
    makeFile(m_dir->filePath(QStringLiteral("Quillet")), "#!/bin/sh\n", true);
    makeFile(m_dir->filePath(QStringLiteral("Mesaro")), "#!/bin/sh\n", false);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Report")));
    QCOMPARE(markerExists(name), marker);
    QCOMPARE(programFileExists(name), program);
}

void TstProgramFolder::startedProgramGetsArgumentsVerbatim()
{
    // The stand-in program writes where it ran and each argument on a line of its own,
    // then moves the file into place so a half-written file is never read.
    makeFile(m_dir->filePath(QStringLiteral("Quillet")),
             "#!/bin/sh\n"
             "out=\"$KALO_PROGRAM_DIR/started\"\n"
             "{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$out.tmp\"\n"
             "mv \"$out.tmp\" \"$out\"\n",
             true);
    const QString out = m_dir->filePath(QStringLiteral("started"));
    // Each argument would change if a shell parsed it: the first would split in two, the next two
    // would create a file named injected, and the unbalanced quotes would be a syntax error.
    const QStringList args = {QStringLiteral("two words"), QStringLiteral("; touch injected"),
                              QStringLiteral("$(touch injected)"), QStringLiteral("'\"")};

    QVERIFY(startProgram(QStringLiteral("Quillet.exe"), args));
    // A true result only says that the start worked. The script writes its note in its own time,
    // so the file is polled for.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 10000);
    QCOMPARE(readLines(out), QStringList{m_dir->path()} + args);
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("injected"))));

    // Nothing answers for this window class, so the program is started, without arguments.
    QVERIFY(QFile::remove(out));
    QVERIFY(raiseOrStart(QStringLiteral("NoSuchWindow%1").arg(QCoreApplication::applicationPid()),
                         QStringLiteral("Quillet.exe")));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 10000);
    QCOMPARE(readLines(out), QStringList{m_dir->path()});

    QVERIFY(!startProgram(QStringLiteral("Sardeno.exe")));
}

// Writes the same script under each given name, without execute bits for those also in
// notExecutable, and makes that folder the whole PATH. Needs the folder made by init().
QString TstProgramFolder::makeBin(const QStringList& programs, const QStringList& notExecutable)
{
    const QString bin = m_dir->filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    // Each notes its own name and its arguments, then moves the note into place so a
    // half-written note is never read. PATH holds nothing else, so only built-ins and
    // full paths work in them.
    const QByteArray script =
        "#!/bin/sh\n"
        "out=\"$KALO_PROGRAM_DIR/started\"\n"
        "{ printf '%s\\n' \"${0##*/}\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } "
        "> \"$out.tmp\"\n"
        "/bin/mv \"$out.tmp\" \"$out\"\n";
    for (const QString& p : programs)
        makeFile(bin + QLatin1Char('/') + p, script, !notExecutable.contains(p));
    // Saved on the first call only; a second call in one test would otherwise save the narrowed
    // PATH as the original.
    if (m_path.isNull())
        m_path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin));
    return bin;
}

// The order of onPath carries no meaning: in the first row galculator wins although xcalc is
// listed before it, so the preference comes from findCalculator().
void TstProgramFolder::calculator_data()
{
    QTest::addColumn<QStringList>("onPath");
    QTest::addColumn<QStringList>("notExecutable");
    QTest::addColumn<QString>("setting");  // "<bin>/" stands for the folder on PATH
    QTest::addColumn<QString>("expected"); // the program started, empty: none
    const QStringList none;
    // clang-format off
    QTest::newRow("first known one on PATH")
        << QStringList{"xcalc", "galculator"} << none << "" << "galculator";
    QTest::newRow("not executable is skipped")
        << QStringList{"kcalc", "xcalc"} << QStringList{"kcalc"} << "" << "xcalc";
    QTest::newRow("setting names one on PATH")
        << QStringList{"kcalc", "speedcrunch"} << none << "speedcrunch" << "speedcrunch";
    // The space belongs to the file name: the setting is taken as one path, not as a command with
    // arguments.
    QTest::newRow("setting gives a path")
        << QStringList{"kcalc", "my calc"} << none << "<bin>/my calc" << "my calc";
    QTest::newRow("setting names one not installed")
        << QStringList{"qalculate-gtk"} << none << "nosuchcalc" << "qalculate-gtk";
    // An executable named calc is on PATH, but it is not among the names searched for.
    QTest::newRow("none installed")
        << QStringList{"calc"} << none << "" << "";
    // clang-format on
}

void TstProgramFolder::calculator()
{
    QFETCH(QStringList, onPath);
    QFETCH(QStringList, notExecutable);
    QFETCH(QString, setting);
    QFETCH(QString, expected);
    const QString bin = makeBin(onPath, notExecutable);
    const QByteArray settingsBefore = qgetenv("KALO_SETTINGS_DIR");
    // Keeps the store inside the folder made for this row, so a value written by one row can't be
    // read by the next.
    qputenv("KALO_SETTINGS_DIR", QFile::encodeName(m_dir->filePath(QStringLiteral("settings"))));
    const auto restore = qScopeGuard([&] { qputenv("KALO_SETTINGS_DIR", settingsBefore); });
    setting.replace(QStringLiteral("<bin>"), bin);
    QVERIFY(writeRegistryValue(QString::fromLatin1(kCalculatorSetting), setting));

    // The calculator comes back as a full path. An empty result means none was found, and
    // startCalculator() must then report false.
    QCOMPARE(findCalculator(), expected.isEmpty() ? QString() : bin + QLatin1Char('/') + expected);
    QCOMPARE(startCalculator(), !expected.isEmpty());
    const QString out = m_dir->filePath(QStringLiteral("started"));
    if (!expected.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 10000);
        // A single line, the script's own name, also proves that no arguments were passed.
        QCOMPARE(readLines(out), QStringList{expected});
    } else {
        QVERIFY(!QFile::exists(out));
    }
}

void TstProgramFolder::outsideProgramGetsArgumentsVerbatim()
{
    makeBin({QStringLiteral("drawer")});
    const QString out = m_dir->filePath(QStringLiteral("started"));
    const QStringList args = {QStringLiteral("COM1 27"), QStringLiteral("; touch injected"),
                              QStringLiteral("$(touch injected)"), QStringLiteral("'\"")};
    QVERIFY(startExternalProgram(QStringLiteral("drawer"), args));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 10000);
    // "COM1 27" has to stay on one line: its space must not split it.
    QCOMPARE(readLines(out), QStringList{"drawer"} + args);
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("injected"))));

    // A line with arguments is one program name, never split up by a shell.
    QVERIFY(!startExternalProgram(QStringLiteral("drawer ; touch injected")));
    QVERIFY(!startExternalProgram(QStringLiteral("nosuchprogram")));
    QVERIFY(!startExternalProgram(QString()));
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("injected"))));
}

QTEST_GUILESS_MAIN(TstProgramFolder)
#include "tst_programfolder.moc"
