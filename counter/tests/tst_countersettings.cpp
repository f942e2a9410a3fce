/*
 * Checks that the counter's settings survive the trip between the [KCset] section of PosSet.ini,
 * the CounterSettings value and the settings dialog. The tests write the file as raw bytes, read
 * it with readCounterSettings or open the dialog on it, then compare values, widgets or the bytes
 * left on disk. Mesaro's section [set] in the same file has keys of the same names, so several
 * tests put decoys there that must be neither read nor changed. Answers for the scripted prompter
 * have to be queued before the click that asks for them.
 */
#include "core/logic/Errors.h"
#include "core/logic/ProgramIni.h"
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/QtServices.h"
#include "counter/logic/CounterSettings.h"
#include "counter/screens/RegisterScreens.h"
#include "counter/screens/UBasePosSet.h"
#include "frontdesk/logic/Station.h"
#include "frontdesk/screens/TouchKit.h"
#include "platform/logic/ProgramFolder.h"
#include "testsupport/ProgramFolderFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace counter;

namespace {

// encode() only hands back a proxy; the conversion to the QByteArray return type is what runs the
// encoder, and it does so while enc is still alive.
QByteArray gbk(const QString& s)
{
    QStringEncoder enc("GBK");
    return enc.encode(s);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because QVERIFY leaves a failing function with a bare return. Without the Text flag
// the \r\n of the tests reaches the disk unchanged, and f closes at the end of the scope, before
// the code under test opens the file.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QString posSetPath()
{
    return QDir(platform::programDir()).filePath(QStringLiteral("PosSet.ini"));
}

// Searches the whole widget tree for a child of type T with that object name. A wrong name or type
// ends the program through qFatal, so callers use the pointer without a check.
template <class T>
T* W(QObject* screen, const char* name)
{
    T* w = screen->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

// Every value away from its default, so a key lost or swapped shows.
CounterSettings everythingSet()
{
    // KCsetTypeHeight is not set below and stays 0; roundTripKeepsMesaroAndTheFile relies on that.
    CounterSettings s;
    s.title = 3;
    s.MoneyBox = frontdesk::kDrawerProgram;
    s.print = 1;
    s.KMonitor = 9;
    s.KMonitorPort = 2;
    s.MoneyBoxFile = QStringLiteral("/opt/钱箱/kick");
    s.KCsetButtonWidth = 120;
    s.KCsetButtonHeight = 70;
    s.KCsetPosIndex = 7;
    for (int i = 0; i < frontdesk::kColourKeys; ++i)
        s.Panel[i] = 0x010203 * (i + 1);
    // As a signed int this is -2147483633, the text the round trip looks for under Panel12: the
    // array counts from 0, the keys from 1.
    s.Panel[11] = int(0x8000000F);   // button face
    for (const CounterSwitch& k : counterSwitches())
        s.*(k.field) = true;
    s.bsSkinCheckRadioBox7 = false;
    return s;
}

} // namespace

class TstCounterSettings : public QObject
{
    Q_OBJECT
    std::unique_ptr<testsupport::ProgramFolderFixture> m_folder;
    // Shared with the installed services: tests queue file and colour answers here and read back
    // the messages and requests the dialog made.
    std::shared_ptr<core::ScriptedPrompter> m_prompter;

    std::unique_ptr<TFrmBasePosSet> showDialog();

private slots:
    void init();
    void cleanup();

    void roundTripKeepsMesaroAndTheFile();
    void keysMatchWithoutCase();
    void freshStationReadsTheDialogsDefaults_data();
    void freshStationReadsTheDialogsDefaults();
    void refusedValuesWriteNothing_data();
    void refusedValuesWriteNothing();
    void systemColours_data();
    void systemColours();
    void buttonSizeAndTableCode_data();
    void buttonSizeAndTableCode();

    void dialogShowsAndWrites();
    void dialogOnAFreshStation();
    void dialogSizeFieldsAndStationNumber();
    void exitWritesNothing();
};

// QtTest calls this before each test function and again for each data row, so no row sees a file
// left by an earlier one. The screens have to be registered before showDialog asks the registry
// for one.
void TstCounterSettings::init()
{
    core::resetServices();
    m_prompter = std::make_shared<core::ScriptedPrompter>();
    core::installQtServices(core::ProgramKind::Quillet, m_prompter);
    m_folder = std::make_unique<testsupport::ProgramFolderFixture>();
    counter::registerScreens();
}

void TstCounterSettings::cleanup()
{
    core::resetServices();
    m_folder.reset();
}

// Takes the dialog from the registry under the settings screen's name, so its registration is
// covered too. The result is null if that name yields another type, which is why callers verify it
// first.
std::unique_ptr<TFrmBasePosSet> TstCounterSettings::showDialog()
{
    std::unique_ptr<core::TFrmBase> screen(core::createFunctionScreen(frontdesk::kStationSettingsScreen));
    auto* dlg = qobject_cast<TFrmBasePosSet*>(screen.get());
    if (!dlg)
        return nullptr;
    // Released only after the cast has succeeded; on the early return above, screen still owns the
    // object and deletes it.
    screen.release();
    dlg->show();
    QApplication::processEvents();
    return std::unique_ptr<TFrmBasePosSet>(dlg);
}

// Every key comes back as written; Mesaro's section and the file's other lines stay, and
// the file stays GBK.
void TstCounterSettings::roundTripKeepsMesaroAndTheFile()
{
    writeFile(posSetPath(), gbk(QStringLiteral("[set]\r\nArea=大厅\r\nPanel3=255\r\nCBLX=true\r\n"
                                               "[KCset]\r\nADTitle=欢迎光临\r\nKCsetTypeHeight=40\r\n")));
    const CounterSettings s = everythingSet();
    writeCounterSettings(s);
    CounterSettings back = readCounterSettings();
    // The writer leaves KCsetTypeHeight alone: s carries 0, yet the file's 40 is still there. It
    // is then set to 0 in back so that all the other fields can be compared in one go.
    QCOMPARE(back.KCsetTypeHeight, 40);
    back.KCsetTypeHeight = 0;
    QCOMPARE(back, s);

    const QByteArray raw = readFile(posSetPath());
    QVERIFY(raw.contains(gbk(QStringLiteral("MoneyBoxFile=/opt/钱箱/kick"))));
    QVERIFY(raw.contains("Panel12=-2147483633"));
    QVERIFY(raw.contains("KCsetPosIndex=7"));
    QVERIFY(raw.contains("bsSkinCheckRadioBox7=false"));
    QCOMPARE(core::ReadIniValue("PosSet", "KCset", "ADTitle"), QStringLiteral("欢迎光临"));
    QCOMPARE(core::ReadIniValue("PosSet", "set", "Area"), QStringLiteral("大厅"));
    QCOMPARE(core::ReadIniValue("PosSet", "set", "Panel3"), QStringLiteral("255"));
    QCOMPARE(core::ReadIniValue("PosSet", "set", "CBLX"), QStringLiteral("true"));
    // ReadIniValue gives the key's own name when the key is absent, so this says that no title was
    // added to [set].
    QCOMPARE(core::ReadIniValue("PosSet", "set", "title"), QStringLiteral("title"));

    // The keys go out in the dialog's order.
    const QString text = QStringDecoder("GBK").decode(raw);
    const QStringList order{"title=", "MoneyBox=", "print=", "KMonitor=", "KMonitorPort=", "MoneyBoxFile=",
                            "KCsetButtonWidth=", "KCsetButtonHeight=", "KCsetPosIndex=", "Panel1=", "Panel12=",
                            "PrintBill=", "PrintChupin3=", "bsSkinCheckRadioBox5=", "bsSkinCheckRadioBox10=", "CBLX="};
    // The search starts at [KCset] because [set] also has a CBLX line, which must not count.
    const int kc = int(text.indexOf(QStringLiteral("[KCset]")));
    int at = kc;
    for (const QString& key : order) {
        // The line break ties the key to the start of a line. A missing key, or one that stands
        // before the previous one, gives -1, so both cases fail on next > at.
        const int next = int(text.indexOf(QStringLiteral("\n") + key, at));
        QVERIFY2(next > at, qPrintable(key));
        at = next;
    }
}

// The section name and the keys are matched without regard to case. [set] comes last with
// KMonitorPort=1, so a reader that mixed the sections would give 1 in place of 3.
void TstCounterSettings::keysMatchWithoutCase()
{
    writeFile(posSetPath(), QByteArray("[kcset]\r\nkmonitorport=3\r\npanel1=255\r\nKCSETBUTTONWIDTH=100\r\n"
                                       "cblx=true\r\nBSSKINCHECKRADIOBOX8=true\r\n[set]\r\nKMonitorPort=1\r\n"));
    const CounterSettings s = readCounterSettings();
    QCOMPARE(s.KMonitorPort, 3);
    QCOMPARE(s.Panel[0], 255);
    QCOMPARE(s.KCsetButtonWidth, 100);
    QVERIFY(s.CBLX);
    QVERIFY(s.bsSkinCheckRadioBox8);
    QVERIFY(!s.bsSkinCheckRadioBox9);
}

void TstCounterSettings::freshStationReadsTheDialogsDefaults_data()
{
    QTest::addColumn<QByteArray>("file");   // empty: no PosSet.ini at all
    QTest::newRow("no file") << QByteArray();
    QTest::newRow("empty section") << QByteArray("[KCset]\r\n");
    QTest::newRow("only Mesaro's section") << QByteArray("[set]\r\ntitle=2\r\nButtonWidth=100\r\nPanel1=255\r\n");
    // These fall back to the defaults one by one: KMonitor=10 where the list ends at 9, station
    // 101 where 100 is the last, Panel1 one above 0xFFFFFF (16777215). CBLX=TRUE still reads as
    // off: key names ignore case, the value does not.
    QTest::newRow("values no dialog can show")
        << QByteArray("[KCset]\r\ntitle=9\r\nMoneyBox=x\r\nprint=-1\r\nKMonitor=10\r\nKMonitorPort=\r\n"
                      "KCsetButtonWidth=abc\r\nKCsetButtonHeight=301\r\nKCsetPosIndex=101\r\nKCsetTypeHeight=x\r\n"
                      "Panel1=16777216\r\nPanel2=-1\r\nCBLX=TRUE\r\n");
}

// A station never set up opens whole: every key reads as what the dialog shows for an
// empty section, the lists as no choice.
void TstCounterSettings::freshStationReadsTheDialogsDefaults()
{
    QFETCH(QByteArray, file);
    if (!file.isEmpty())
        writeFile(posSetPath(), file);
    const CounterSettings s = readCounterSettings();
    QCOMPARE(s, CounterSettings());
    QCOMPARE(s.title, kNoChoice);
    QCOMPARE(s.KCsetTypeHeight, 0);
    QCOMPARE(counterButtonSize(s), (CounterButtonSize{92, 88}));
    QCOMPARE(counterTableCode(s), QStringLiteral("No.0"));
    // The login station's reader shows the same function-key colours.
    const frontdesk::StationColours c = frontdesk::readStationColours(QStringLiteral("KCset"));
    QCOMPARE(c.back, s.Panel[0]);
    QCOMPARE(c.font, s.Panel[1]);

    // Saved untouched, the lists go out as "-1".
    writeCounterSettings(s);
    // An absent key would read as its own name, so "-1" proves that the line was really written.
    for (const char* key : {"title", "MoneyBox", "print", "KMonitor", "KMonitorPort"})
        QCOMPARE(core::ReadIniValue("PosSet", "KCset", QString::fromLatin1(key)), QStringLiteral("-1"));
    QCOMPARE(readCounterSettings(), s);
}

void TstCounterSettings::refusedValuesWriteNothing_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("named");
    QTest::newRow("theme") << "title" << "界面主题";
    QTest::newRow("display model past the list") << "KMonitor" << "客显设置";
    QTest::newRow("width") << "width" << "出品按钮宽";
    QTest::newRow("station number") << "pos" << "本机号";
    QTest::newRow("colour") << "colour" << "Panel5";
    QTest::newRow("relative drawer program") << "file" << "钱箱程序";
}

void TstCounterSettings::refusedValuesWriteNothing()
{
    QFETCH(QString, field);
    QFETCH(QString, named);
    // Gives the writer something to damage: if it checked fields while writing, an error halfway
    // would show as a difference in these bytes.
    writeFile(posSetPath(), gbk(QStringLiteral("[KCset]\r\ntitle=1\r\n[set]\r\n备注=前台\r\n")));
    const QByteArray before = readFile(posSetPath());
    // Starts from values the round trip shows to be accepted, so the one field spoiled below is
    // the only cause for a refusal.
    CounterSettings s = everythingSet();
    // KMonitor has entries 0 to 9, so 10 is the first past the list, and 101 is one past the
    // highest station number. 0x1000000 is one above the largest plain colour, and its top byte is
    // not that of a system colour.
    if (field == QLatin1String("title"))
        s.title = 5;
    else if (field == QLatin1String("KMonitor"))
        s.KMonitor = 10;
    else if (field == QLatin1String("width"))
        s.KCsetButtonWidth = -1;
    else if (field == QLatin1String("pos"))
        s.KCsetPosIndex = 101;
    else if (field == QLatin1String("colour"))
        s.Panel[4] = 0x1000000;
    else
        s.MoneyBoxFile = QStringLiteral("kick");
    try {
        writeCounterSettings(s);
        QFAIL("accepted");
    } catch (const core::UserError& e) {
        QVERIFY2(e.text().contains(named), qPrintable(e.text()));
    }
    QCOMPARE(readFile(posSetPath()), before);
}

// A system colour has 0x80 or 0xFF in its top byte and the index in the lowest: 0x8000000F and
// 0xFF00000F both give 15. Index 24 is still accepted, 31 is not, and a bit set between the two
// parts spoils the value, as in 0x8000010F or in -1, which is 0xFFFFFFFF.
void TstCounterSettings::systemColours_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("role");   // QPalette::ColorRole, -1: no colour
    QTest::newRow("button face") << int(0x8000000F) << 15 << int(QPalette::Button);
    QTest::newRow("button face, 0xFF form") << int(0xFF00000F) << 15 << int(QPalette::Button);
    QTest::newRow("window") << int(0x80000005) << 5 << int(QPalette::Base);
    QTest::newRow("window text") << int(0x80000008) << 8 << int(QPalette::Text);
    QTest::newRow("highlight") << int(0xFF00000D) << 13 << int(QPalette::Highlight);
    QTest::newRow("button text") << int(0x80000012) << 18 << int(QPalette::ButtonText);
    QTest::newRow("info back") << int(0x80000018) << 24 << int(QPalette::ToolTipBase);
    QTest::newRow("past the last") << int(0x8000001F) << -1 << -1;
    QTest::newRow("bits in the middle") << int(0x8000010F) << -1 << -1;
    QTest::newRow("minus one") << -1 << -1 << -1;
    // -2 is this table's own mark for a plain colour: valid, but with no system index and no
    // palette role.
    QTest::newRow("ordinary red") << 0x0000FF << -1 << -2;
}

void TstCounterSettings::systemColours()
{
    QFETCH(int, value);
    QFETCH(int, index);
    QFETCH(int, role);
    QCOMPARE(frontdesk::systemColourIndex(value), index);
    QCOMPARE(frontdesk::isWindowsColour(value), role != -1);
    const QColor c = frontdesk::colorFromWin(value);
    if (role == -1)
        QVERIFY(!c.isValid());
    else if (role == -2)
        QCOMPARE(c, QColor(255, 0, 0));
    else
        QCOMPARE(c, QApplication::palette().color(QPalette::Active, QPalette::ColorRole(role)));
    // Stored and read back as it was.
    if (role != -1) {
        // The number itself is stored, so a system colour stays a reference to the palette and is
        // not turned into the shade it has now.
        CounterSettings s;
        s.Panel[3] = value;
        writeCounterSettings(s);
        QCOMPARE(readCounterSettings().Panel[3], value);
    }
}

// Zero means the counter's own size, and each side falls back alone: 120 by 0 becomes 120 by 88.
// The table code is "No." with the unpadded station number, so 7 gives No.7.
void TstCounterSettings::buttonSizeAndTableCode_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("wantWidth");
    QTest::addColumn<int>("wantHeight");
    QTest::addColumn<QString>("code");
    QTest::newRow("zeros take the counter's own size") << 0 << 0 << 0 << 92 << 88 << "No.0";
    QTest::newRow("a width of 120") << 120 << 0 << 7 << 120 << 88 << "No.7";
    QTest::newRow("both set") << 100 << 60 << 100 << 100 << 60 << "No.100";
}

void TstCounterSettings::buttonSizeAndTableCode()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, pos);
    QFETCH(int, wantWidth);
    QFETCH(int, wantHeight);
    QFETCH(QString, code);
    writeFile(posSetPath(), QStringLiteral("[KCset]\r\nKCsetButtonWidth=%1\r\nKCsetButtonHeight=%2\r\nKCsetPosIndex=%3\r\n")
                                .arg(width).arg(height).arg(pos).toLatin1());
    const CounterSettings s = readCounterSettings();
    QCOMPARE(counterButtonSize(s), (CounterButtonSize{wantWidth, wantHeight}));
    QCOMPARE(counterTableCode(s), code);
}

// Lists are stored by position from 0: title=2 shows the third theme, KMonitorPort=1 shows com2.
// The test changes the drawer, its program, one colour and one switch by keyboard and mouse, then
// reads the file, which must hold the changes beside the untouched values.
void TstCounterSettings::dialogShowsAndWrites()
{
    writeFile(posSetPath(), gbk(QStringLiteral("[KCset]\r\ntitle=2\r\nMoneyBox=1\r\nMoneyBoxFile=/opt/kick\r\nprint=1\r\n"
                                               "KMonitor=6\r\nKMonitorPort=1\r\nKCsetButtonWidth=100\r\nPanel3=255\r\n"
                                               "PrintChupin2=true\r\nbsSkinCheckRadioBox6=true\r\nKCsetPosIndex=4\r\n"
                                               "[set]\r\nCBLX=true\r\n")));
    auto dlg = showDialog();
    QVERIFY(dlg);
    QCOMPARE(dlg->windowTitle(), QStringLiteral("参数设置"));
    auto* pages = W<QTabWidget>(dlg.get(), "pcSet");
    QCOMPARE(pages->count(), 5);
    QCOMPARE(pages->currentIndex(), 0);
    QCOMPARE(pages->tabText(0), QStringLiteral("        通用        "));
    QCOMPARE(W<QComboBox>(dlg.get(), "cbTitle")->currentText(), QStringLiteral("幕白"));
    QCOMPARE(W<QComboBox>(dlg.get(), "cbKMonitor")->currentText(), QStringLiteral("唯拓VFD210C"));
    QCOMPARE(W<QComboBox>(dlg.get(), "cbKMonitor")->count(), 10);
    QCOMPARE(W<QComboBox>(dlg.get(), "cbKMonitorPort")->currentText(), QStringLiteral("com2"));
    QCOMPARE(W<QLineEdit>(dlg.get(), "edButtonWidth")->text(), QStringLiteral("100"));
    QCOMPARE(W<QSpinBox>(dlg.get(), "seKCsetPosIndex")->value(), 4);
    QCOMPARE(dlg->colour(2), 255);
    QVERIFY(W<QCheckBox>(dlg.get(), "cbxPrintChupin2")->isChecked());
    QVERIFY(W<QCheckBox>(dlg.get(), "cbxbsSkinCheckRadioBox6")->isChecked());
    QVERIFY(!W<QCheckBox>(dlg.get(), "cbxCBLX")->isChecked());   // Mesaro's switch is not ours

    // The drawer program's field shows only for "外部程序".
    auto* path = W<QLineEdit>(dlg.get(), "edMoneyBoxFile");
    auto* drawer = W<QComboBox>(dlg.get(), "cbMoneyBox");
    // isHidden looks at the field's own flag; isVisible would also be false when only a parent is
    // not showing.
    QVERIFY(path->isHidden());
    drawer->setFocus();
    // One step down from the stored entry 1 lands on the entry that is saved as kDrawerProgram.
    QTest::keyClick(drawer, Qt::Key_Down);
    QCOMPARE(drawer->currentText(), QStringLiteral("外部程序"));
    QVERIFY(!path->isHidden());
    QVERIFY(!W<QPushButton>(dlg.get(), "sbtFile")->isHidden());
    // The click below asks the prompter for a file and takes this one as the operator's choice.
    m_prompter->queueFile(QStringLiteral("/usr/bin/kick"));
    QTest::mouseClick(W<QPushButton>(dlg.get(), "sbtFile"), Qt::LeftButton);
    QCOMPARE(path->text(), QStringLiteral("/usr/bin/kick"));
    QCOMPARE(m_prompter->filesAsked.size(), 1);
    QCOMPARE(m_prompter->filesAsked[0].filter, QString());

    // The prompter speaks RGB, where 0x0000FF is blue; the settings keep red in the low byte, so
    // the same blue is stored as 0xFF0000.
    m_prompter->queueColor(0x0000FF);
    QTest::mouseDClick(W<QLabel>(dlg.get(), "Panel12"), Qt::LeftButton);
    QCOMPARE(dlg->colour(11), 0xFF0000);
    QCOMPARE(W<QLabel>(dlg.get(), "Panel12")->palette().color(QPalette::Window), QColor(0, 0, 255));
    QTest::mouseClick(W<QCheckBox>(dlg.get(), "cbxbsSkinCheckRadioBox9"), Qt::LeftButton);

    QTest::mouseClick(W<QPushButton>(dlg.get(), "btnOK"), Qt::LeftButton);
    QVERIFY(!dlg->isVisible());
    const CounterSettings s = readCounterSettings();
    QCOMPARE(s.title, 2);
    QCOMPARE(s.MoneyBox, frontdesk::kDrawerProgram);
    QCOMPARE(s.MoneyBoxFile, QStringLiteral("/usr/bin/kick"));
    QCOMPARE(s.KMonitor, 6);
    QCOMPARE(s.KCsetButtonWidth, 100);
    QCOMPARE(s.KCsetPosIndex, 4);
    QCOMPARE(s.Panel[2], 255);
    QCOMPARE(s.Panel[11], 0xFF0000);
    QVERIFY(s.PrintChupin2);
    QVERIFY(s.bsSkinCheckRadioBox9);
    QVERIFY(!s.CBLX);
    QCOMPARE(core::ReadIniValue("PosSet", "set", "CBLX"), QStringLiteral("true"));
}

// No PosSet.ini: the dialog shows the defaults the readers use, and "确定" writes them
// with the lists as "-1".
void TstCounterSettings::dialogOnAFreshStation()
{
    QVERIFY(!QFile::exists(posSetPath()));
    auto dlg = showDialog();
    QVERIFY(dlg);
    // A missing file is an ordinary state and is not reported to the operator.
    QCOMPARE(m_prompter->messages.size(), 0);
    for (const char* list : {"cbTitle", "cbMoneyBox", "cbPrint", "cbKMonitor", "cbKMonitorPort"})
        QCOMPARE(W<QComboBox>(dlg.get(), list)->currentIndex(), -1);
    QCOMPARE(W<QLineEdit>(dlg.get(), "edButtonWidth")->text(), QStringLiteral("0"));
    QCOMPARE(W<QLineEdit>(dlg.get(), "edButtonHeight")->text(), QStringLiteral("0"));
    for (int i = 0; i < frontdesk::kColourKeys; ++i)
        QCOMPARE(dlg->colour(i), CounterSettings::defaultColours()[i]);
    // Opening the dialog must not alter anything by itself: what it would save equals what the
    // readers already use without a file.
    QCOMPARE(dlg->gathered(), readCounterSettings());
    QTest::mouseClick(W<QPushButton>(dlg.get(), "btnOK"), Qt::LeftButton);
    QCOMPARE(core::ReadIniValue("PosSet", "KCset", "KMonitor"), QStringLiteral("-1"));
    QCOMPARE(readCounterSettings(), CounterSettings());
}

// Width and height take digits and their arrows set them back to "0"; the station number
// moves by its arrows only, from 0 to 100.
void TstCounterSettings::dialogSizeFieldsAndStationNumber()
{
    writeFile(posSetPath(), QByteArray("[KCset]\r\nKCsetButtonWidth=100\r\nKCsetButtonHeight=80\r\nKCsetPosIndex=99\r\n"));
    const QByteArray before = readFile(posSetPath());
    auto dlg = showDialog();
    QVERIFY(dlg);
    auto* width = W<QLineEdit>(dlg.get(), "edButtonWidth");
    // Replaces 100 with text that only starts like a number. The refusal has to come at btnOK,
    // name the field, keep the dialog open and leave the file as it was.
    width->selectAll();
    QTest::keyClicks(width, QStringLiteral("1a"));
    QTest::mouseClick(W<QPushButton>(dlg.get(), "btnOK"), Qt::LeftButton);
    QVERIFY2(m_prompter->texts().join(QLatin1Char('|')).contains(QStringLiteral("出品按钮宽")),
             qPrintable(m_prompter->texts().join(QLatin1Char('|'))));
    QVERIFY(dlg->isVisible());
    QCOMPARE(readFile(posSetPath()), before);

    // This also clears the "1a", which would make the second btnOK fail again.
    QTest::mouseClick(W<QToolButton>(dlg.get(), "tbWidthUp"), Qt::LeftButton);
    QCOMPARE(width->text(), QStringLiteral("0"));
    QTest::mouseClick(W<QToolButton>(dlg.get(), "tbHeightDown"), Qt::LeftButton);
    QCOMPARE(W<QLineEdit>(dlg.get(), "edButtonHeight")->text(), QStringLiteral("0"));

    auto* pos = W<QSpinBox>(dlg.get(), "seKCsetPosIndex");
    pos->setFocus();
    QTest::keyClicks(pos, QStringLiteral("5"));
    QCOMPARE(pos->value(), 99);
    // The first step gives 100 and the second stays there: the box stops at its end and does not
    // wrap round to 0.
    QTest::keyClick(pos, Qt::Key_Up);
    QTest::keyClick(pos, Qt::Key_Up);
    QCOMPARE(pos->value(), 100);
    QTest::mouseClick(W<QPushButton>(dlg.get(), "btnOK"), Qt::LeftButton);
    QVERIFY(!dlg->isVisible());
    const CounterSettings s = readCounterSettings();
    QCOMPARE(s.KCsetButtonWidth, 0);
    QCOMPARE(s.KCsetButtonHeight, 0);
    QCOMPARE(s.KCsetPosIndex, 100);
}

void TstCounterSettings::exitWritesNothing()
{
    writeFile(posSetPath(), QByteArray("[KCset]\r\nPanel1=255\r\nCBLX=false\r\n"));
    const QByteArray before = readFile(posSetPath());
    auto dlg = showDialog();
    QVERIFY(dlg);
    // 0x00FF00 is the same number in RGB and with red in the low byte, so here the conversion
    // shows only in the colour offered, 0xFF0000 for the stored 255.
    m_prompter->queueColor(0x00FF00);
    QTest::mouseDClick(W<QLabel>(dlg.get(), "Panel1"), Qt::LeftButton);
    QCOMPARE(dlg->colour(0), 0x00FF00);
    QCOMPARE(m_prompter->colorsOffered.value(0), quint32(0xFF0000));   // 255 is red
    QTest::mouseClick(W<QCheckBox>(dlg.get(), "cbxCBLX"), Qt::LeftButton);
    QTest::mouseClick(W<QPushButton>(dlg.get(), "btnExit"), Qt::LeftButton);
    QVERIFY(!dlg->isVisible());
    QCOMPARE(readFile(posSetPath()), before);
}

// Supplies main() with the QApplication that the widgets need. The .moc include follows because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TstCounterSettings)
#include "tst_countersettings.moc"
