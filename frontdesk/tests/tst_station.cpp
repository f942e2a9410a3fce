/*
 * Checks the start window of the front-desk programs, from small colour, skin and settings
 * routines up to whole start-ups and logins. The larger tests share one path: install() puts a
 * scripted prompter and simulated readers in place, prepare() writes PosSet.ini and the operators,
 * and station() builds a window that connects to the test catalog. Start() then reads all of this,
 * so the pieces must be ready before it is called. Logins are driven by password, typed card
 * number, card reader or finger, with NextScreen taking the place of the board they open.
 */
#include "core/logic/DataModule.h"
#include "core/logic/ProgramIni.h"
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/GolPub.h"
#include "core/screens/QtServices.h"
#include "core/screens/UBase.h"
#include "core/screens/ULogin.h"
#include "frontdesk/logic/PosSettings.h"
#include "frontdesk/logic/Station.h"
#include "frontdesk/screens/TouchKit.h"
#include "frontdesk/screens/UBaseLogin.h"
#include "frontdesk/screens/UMain.h"
#include "platform/logic/CardReader.h"
#include "platform/logic/Fingerprint.h"
#include "platform/logic/Gbk.h"
#include "testsupport/FixtureHash.h"
#include "testsupport/ProgramFolderFixture.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/TestCatalog.h"

#include <QApplication>
#include <QPalette>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>
#include <QTimer>

using namespace frontdesk;
using core::Db;
using testsupport::TestCatalog;

namespace {

// Stores the hash of the password, not the password itself. In the tests rType 1 passes as an
// administrator and posRight 1 grants the front desk. The card column holds the number that a
// keyboard-like reader types, and hand2 holds what the finger reader reports.
void addOperator(Db& db, const QString& id, const QString& password, int rType, int posRight,
                 const QString& card = {}, const QString& hand2 = {})
{
    // An empty text becomes SQL NULL, so operators without a card do not all share the same empty
    // card number.
    auto opt = [](const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); };
    db.exec(QStringLiteral("INSERT INTO B_User (UserID, UName, RType, P_WD, PosRight, ReadCard, Hand2) "
                           "VALUES (:id, :name, :rtype, :pwd, :pos, :card, :h2)"),
            {{":id", id}, {":name", QStringLiteral("员工") + id}, {":rtype", rType},
             {":pwd", testsupport::fixtureHash(password)}, {":pos", posRight}, {":card", opt(card)},
             {":h2", opt(hand2)}});
}

// Opened without text mode, so CRLF and GBK bytes reach the disk unchanged. The file is flushed
// and closed when f goes out of scope, before the caller goes on to read it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Used both to write a settings file and to search it, so comparisons are made on the stored bytes
// and not on decoded text.
QByteArray gbk(const QString& s)
{
    QStringEncoder enc("GBK");
    return enc.encode(s);
}

// The screen a login opens, as the registry gives it: it records that it was asked for and
// closes at once, running `whileOpen` first.
struct NextScreen
{
    // Counted when the screen's timer fires, so a screen that was created but did not get as far
    // as the event loop is not counted.
    int opened = 0;
    std::function<void()> whileOpen;
    // The registered function keeps a pointer to this object, so the NextScreen must live as long
    // as the tag can be called. The tests declare it before the station for that reason.
    void install(int tag)
    {
        core::registerFunction(tag, [this] {
            auto* s = new core::TFrmBase;
            // A zero timer fires once the event loop runs, after the screen has been handed back
            // to the caller. Rejecting it right here would close it before it was opened. With s
            // as the context, the call is dropped if the screen is deleted first.
            QTimer::singleShot(0, s, [this, s] {
                ++opened;
                if (whileOpen)
                    whileOpen();
                // Ends the screen so that the login which opened it can finish and the test can go
                // on.
                s->reject();
            });
            return s;
        });
    }
};

} // namespace

class TstStation : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void colours_data();
    void colours();
    void skins_data();
    void skins();
    void writeIniValue();
    void setButtonColorSkipsPanelKeys();
    void baseFormKeys();

    void startUp_data();
    void startUp();
    void firstStartWithoutSettings_data();
    void firstStartWithoutSettings();
    void logins_data();
    void logins();
    void boardOpenIgnoresCardPolls_data() { testsupport::engineRows(); }
    void boardOpenIgnoresCardPolls();
    void adminOnlyLogin_data() { testsupport::engineRows(); }
    void adminOnlyLogin();
    void refusedConnectionEnds();

private:
    struct Station;
    // Shared with the installed services: the test keeps its own pointers so it can put down cards
    // and fingers and read the messages afterwards.
    std::shared_ptr<core::ScriptedPrompter> m_prompter;
    std::shared_ptr<platform::SimulatedCardReader> m_card;
    std::shared_ptr<platform::SimulatedFingerprintReader> m_finger;
    void install(core::ProgramKind kind, bool readers);
    void prepare(TestCatalog& cat, const QString& section, bool practice);
    std::unique_ptr<TFrmMainPOS> station(TestCatalog& cat, core::ProgramKind kind);
};

// Qt Test calls this before each test function and each data row, so no service is carried over
// from the one before.
void TstStation::init()
{
    core::resetServices();
}

// Runs after failed and skipped rows too, which is why the readers are taken out here and not at
// the end of the tests.
void TstStation::cleanup()
{
    platform::installCardReader(nullptr);
    platform::installFingerprintReader(nullptr);
    core::resetServices();
}

// With readers false the simulated devices are still installed but report that none is attached or
// ready. The flags are set before installation, so whoever looks at a device finds its final
// state.
void TstStation::install(core::ProgramKind kind, bool readers)
{
    m_prompter = std::make_shared<core::ScriptedPrompter>();
    core::installQtServices(kind, m_prompter);
    m_card = std::make_shared<platform::SimulatedCardReader>();
    m_card->attached = readers;
    platform::installCardReader(m_card);
    m_finger = std::make_shared<platform::SimulatedFingerprintReader>();
    m_finger->ready = readers;
    platform::installFingerprintReader(m_finger);
}

// The file gives a red back (255), a blue font (16711680 is 0xFF0000, blue in the high byte) and
// title 3, which stands for skin 4. CBLX switches practice mode. The section has to be the one the
// started program reads, or the station finds no settings.
void TstStation::prepare(TestCatalog& cat, const QString& section, bool practice)
{
    writeFile(cat.programDir() + "/PosSet.ini",
              gbk(QStringLiteral("[%1]\r\npanel1=255\r\npanel2=16711680\r\nCBLX=%2\r\ntitle=3\r\n")
                      .arg(section, practice ? "true" : "false")));
    addOperator(cat.db(), "E01", "pw", 2, 1, "C1", "FP-A");
    // Password, card and finger are all valid here but the front-desk right is 0, which separates
    // "unknown" from "not allowed".
    addOperator(cat.db(), "E02", "pw2", 2, 0, "C2", "FP-B");
    // E03 and E04 carry the same card on purpose: a number that fits two operators must log in
    // neither.
    addOperator(cat.db(), "E03", "x", 2, 1, "DUP");
    addOperator(cat.db(), "E04", "x", 2, 1, "DUP");
    // An administrator without the front-desk right, used to show that the one does not include
    // the other.
    addOperator(cat.db(), "A01", "adm", 1, 0);
}

// Builds the window without starting it, so a test can still connect signals or change settings
// before it calls Start().
std::unique_ptr<TFrmMainPOS> TstStation::station(TestCatalog& cat, core::ProgramKind kind)
{
    auto m = std::make_unique<TFrmMainPOS>(StationParams::forProgram(kind));
    // The lambda keeps this pointer, so the catalog must outlive the station. Tests declare the
    // catalog first, and locals are destroyed in reverse order.
    TestCatalog* c = &cat;
    m->connectDatabase = [c](core::TDM& dm) {
        // The station gets a connection of its own, apart from the one the test uses to prepare
        // and inspect rows.
        dm.DBCon = c->openAnother();
        dm.Title = QStringLiteral("餐饮前台");
        dm.Version = QStringLiteral("3");
        return true;
    };
    // Replaced by an empty function, so that a station which ends leaves the test program running
    // and ended() can still be checked.
    m->terminate = [] {};
    return m;
}

// ---------------------------------------------------------------- pure routines

void TstStation::colours_data()
{
    QTest::addColumn<int>("win");
    QTest::addColumn<QColor>("colour");
    // The number expected when the colour is turned back. It differs from win for system colours,
    // which come back as plain red, green and blue.
    QTest::addColumn<int>("back");
    QTest::newRow("black") << 0 << QColor(0, 0, 0) << 0;
    QTest::newRow("red is the low byte") << 0x0000FF << QColor(255, 0, 0) << 0x0000FF;
    QTest::newRow("blue is the high byte") << 0xFF0000 << QColor(0, 0, 255) << 0xFF0000;
    // Taken apart from the low end, 0x336699 gives red 0x99, green 0x66 and blue 0x33, the reverse
    // of the order used on the web.
    QTest::newRow("mixed") << 0x336699 << QColor(0x99, 0x66, 0x33) << 0x336699;
    QTest::newRow("white") << 0xFFFFFF << QColor(255, 255, 255) << 0xFFFFFF;
    // The expected system colours are taken from the running palette, so the rows hold under any
    // desktop theme.
    const QPalette pal = QApplication::palette();
    const QColor face = pal.color(QPalette::Active, QPalette::Button);
    const QColor base = pal.color(QPalette::Active, QPalette::Base);
    const int faceWin = face.red() | (face.green() << 8) | (face.blue() << 16);
    const int baseWin = base.red() | (base.green() << 8) | (base.blue() << 16);
    // The top byte 0x80 marks a system colour and the low byte is its index, here 5. The number
    // does not fit a positive int, hence the cast.
    QTest::newRow("system window") << int(0x80000005) << base << baseWin;
    QTest::newRow("system button face") << int(0x8000000F) << face << faceWin;
    QTest::newRow("system button face, 0xFF form") << int(0xFF00000F) << face << faceWin;
    // Index 0x40 has no colour, so the result is an invalid QColor. That turns back into 0, the
    // same number as black.
    QTest::newRow("system index past the last") << int(0x80000040) << QColor() << 0;
    // As bits, -1 is 0xFFFFFFFF. Its top byte matches the 0xFF form above, yet it must not be
    // taken for a system colour.
    QTest::newRow("negative, no system colour") << -1 << QColor() << 0;
}

void TstStation::colours()
{
    QFETCH(int, win);
    QFETCH(QColor, colour);
    QFETCH(int, back);
    QCOMPARE(colorFromWin(win), colour);
    QCOMPARE(winFromColor(colorFromWin(win)), back);
}

void TstStation::skins_data()
{
    QTest::addColumn<QString>("title");
    // Skins count from 1 and titles from 0, so title "4" means skin 5. An expected 0 means that
    // the current skin is kept.
    QTest::addColumn<int>("skin");
    QTest::newRow("empty") << "" << 2;
    QTest::newRow("0") << "0" << 1;
    QTest::newRow("4") << "4" << 5;
    QTest::newRow("5 keeps") << "5" << 0;
    QTest::newRow("missing key keeps") << "title" << 0;
    // The text is not trimmed: " 1" is refused, although "1" alone would be a valid title.
    QTest::newRow("spaces keep") << " 1" << 0;
}

void TstStation::skins()
{
    QFETCH(QString, title);
    QFETCH(int, skin);
    QCOMPARE(skinOfTitle(title), skin);
    QList<int> cycle;
    // Six steps from 0 give 1, 2, 3, 4, 5 and then 1 again. The start value 0 is not part of the
    // cycle.
    for (int i = 0, s = 0; i < 6; ++i)
        cycle << (s = nextSkin(s));
    QCOMPARE(cycle, (QList<int>{1, 2, 3, 4, 5, 1}));
}

void TstStation::writeIniValue()
{
    testsupport::ProgramFolderFixture folder;
    // A file saved by the old programs: GBK, its own case for names, CRLF lines.
    const QByteArray before = gbk(QStringLiteral("[SET]\r\n; 站点设置\r\nPANEL1=1\r\n备注=前台一号\r\n"));
    writeFile(folder.filePath("PosSet.ini"), before);
    // Section and key are spelled in another case than in the file. The existing line must be
    // changed where it stands and keep its own spelling PANEL1.
    WriteIniValue("PosSet", "set", "panel1", "255");
    // A new key in an existing section. The next call goes further and needs a section that is not
    // there yet.
    WriteIniValue("PosSet", "set", "posSpileleft", "300");
    WriteIniValue("PosSet", "KCset", "CBLX", "true");

    QFile f(folder.filePath("PosSet.ini"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray after = f.readAll();
    // The comment and the Chinese key are searched for as GBK bytes, which shows that the rewrite
    // kept both the encoding and the line ends.
    QVERIFY(after.contains(gbk(QStringLiteral("; 站点设置\r\n"))));
    QVERIFY(after.contains(gbk(QStringLiteral("备注=前台一号\r\n"))));
    QVERIFY2(after.contains("PANEL1=255\r\n"), after.constData());
    // A second entry under the same name would leave it open which value is read, so one line must
    // remain.
    QCOMPARE(after.count("PANEL1"), 1);
    QVERIFY(!after.contains("panel1"));
    QCOMPARE(core::ReadIniValue("PosSet", "set", "posSpileleft"), QStringLiteral("300"));
    // Written as KCset and CBLX but read in lower case, so reading ignores case as well.
    QCOMPARE(core::ReadIniValue("PosSet", "kcset", "cblx"), QStringLiteral("true"));
    QCOMPARE(core::ReadIniValue("PosSet", "set", "备注"), QStringLiteral("前台一号"));

    // A missing file is made.
    WriteIniValue("Other", "set", "k", "v");
    QCOMPARE(core::ReadIniValue("Other", "set", "k"), QStringLiteral("v"));

    // A colour key that holds no number is no colour at all.
    QCOMPARE(readStationNumber("set", "panel1"), 255);
    // No panel9 was written. The caller gets an exception instead of a 0 that would pass for
    // black.
    QVERIFY_THROWS_EXCEPTION(core::Error, readStationNumber("set", "panel9"));
}

// SetButtonColor() reaches buttons at any depth of the form but leaves out the keys that a
// TButtonPanel makes for itself, since those follow the panel's own colours.
void TstStation::setButtonColorSkipsPanelKeys()
{
    QWidget form;
    auto* onForm = new TSkinButton("a", &form);
    auto* holder = new QWidget(&form);
    auto* onHolder = new TSkinButton("b", holder);   // designed on a panel: the form's own
    auto* panel = new TButtonPanel(&form);
    panel->setItems({{"菜1", 1}, {"菜2", 2}});
    const QColor panelBack(1, 2, 3);
    // A colour unlike the form's red, so any repainting of the panel's keys would show.
    panel->setColours(panelBack, Qt::white);
    SetButtonColor(&form, 0x0000FF, 0xFFFFFF);
    QCOMPARE(onForm->backColour(), QColor(255, 0, 0));
    QCOMPARE(onHolder->backColour(), QColor(255, 0, 0));
    QCOMPARE(onForm->fontColour(), QColor(255, 255, 255));
    QCOMPARE(panel->buttons().size(), 2);
    for (TSkinButton* b : panel->buttons())
        QCOMPARE(b->backColour(), panelBack);
    // The scroll key was given no colour by the panel, so an invalid QColor shows that the form's
    // colour did not reach it either.
    QCOMPARE(panel->upKey()->backColour(), QColor());
    QVERIFY(panel->upKey()->autoRepeat());
    QCOMPARE(panel->buttons().at(1)->value().toInt(), 2);
    // Touching a key must not take the keyboard focus away from the field or list in use.
    QCOMPARE(panel->buttons().at(0)->focusPolicy(), Qt::NoFocus);
}

// The base form looks at the installed program kind when it is built: Corvane gets the function
// keys of the back office, Mesaro gets no actions at all.
void TstStation::baseFormKeys()
{
    install(core::ProgramKind::Corvane, false);
    {
        core::TFrmBase office;
        QVERIFY(office.backOfficeKeys());
        QVERIFY(office.actions().contains(office.F1));
    }
    install(core::ProgramKind::Mesaro, false);
    core::TFrmBase desk;
    QVERIFY(!desk.backOfficeKeys());
    QVERIFY(desk.actions().isEmpty());
}

// ---------------------------------------------------------------- start-up

void TstStation::startUp_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("program");
    QTest::addColumn<bool>("sample");
    QTest::addColumn<bool>("practice");
    QTest::addColumn<bool>("readers");
    QTest::addColumn<QString>("title");
    testsupport::forEachEngine([&](const testsupport::EngineRow& engineRow) {
        // Adds the values in the order of the columns after the engine, which engineRow supplies.
        // The two programs write the practice-book suffix differently: Mesaro uses two hyphens and
        // Quillet one.
        auto row = [&](const char* name, core::ProgramKind p, bool sample, bool practice, bool readers,
                       const QString& title) {
            engineRow(name) << int(p) << sample << practice << readers << title;
        };
        row("mesaro plain", core::ProgramKind::Mesaro, false, false, false, "餐饮前台");
        row("mesaro sample", core::ProgramKind::Mesaro, true, false, false, "餐饮前台--[学习帐套]");
        row("mesaro practice, readers", core::ProgramKind::Mesaro, false, true, true, "餐饮前台");
        row("quillet plain", core::ProgramKind::Quillet, false, false, false, "餐饮前台");
        row("quillet sample practice", core::ProgramKind::Quillet, true, true, true, "餐饮前台-[学习帐套]");
    });
}

void TstStation::startUp()
{
    QFETCH(QString, engine);
    QFETCH(int, program);
    QFETCH(bool, sample);
    QFETCH(bool, practice);
    QFETCH(bool, readers);
    QFETCH(QString, title);
    KALO_SKIP_UNLESS_ENGINE(engine);
    // The kind travels through the data table as a plain int and is cast back here.
    const auto kind = core::ProgramKind(program);
    TestCatalog cat(engine);
    testsupport::ProgramFolderFixture folder(cat.programDir());
    install(kind, readers);
    // The section comes from the program's own parameters, so each program finds its values under
    // the name it reads.
    prepare(cat, StationParams::forProgram(kind).section, practice);
    // The mere presence of a file called sample adds the suffix to the title. Its content is
    // empty.
    if (sample)
        writeFile(cat.programDir() + "/sample", {});
    cat.db().exec("UPDATE S_Option SET GathClass = 1");

    auto m = station(cat, kind);
    QVERIFY(m->Start());
    QVERIFY(!m->ended());
    QCOMPARE(m->Label1->text(), title);
    // Made from the Title and Version that station() sets. The suffix for sample data appears on
    // Label1 but not here.
    QCOMPARE(m->windowTitle(), QStringLiteral("餐饮前台 ver:3"));
    QCOMPARE(m->pub().isPractice, practice);
    QCOMPARE(m->bsSkinSpeedButton1->text(), practice ? QStringLiteral("练习模式") : QStringLiteral("登陆点菜"));
    QCOMPARE(m->pub().buttonColor, 255);
    QCOMPARE(m->pub().buttonFontColor, 16711680);
    QCOMPARE(m->bsSkinSpeedButton3->backColour(), QColor(255, 0, 0));
    // PosSet.ini says title=3, and skins are numbered one higher.
    QCOMPARE(m->skinNo(), 4);
    QVERIFY(!m->pub().isMaster);       // no marker "Master": a branch
    // isVisibleTo() tells whether the key would show along with its window, so the answer does not
    // depend on the window being on screen.
    QVERIFY(m->sbtClass->isVisibleTo(m.get()));
    QVERIFY(!m->sbtCorvane->isVisibleTo(m.get()));
    // A reader or a finger engine takes the place of the password and settings keys.
    QCOMPARE(m->bsSkinSpeedButton1->isVisibleTo(m.get()), !readers);
    QCOMPARE(m->bsSkinSpeedButton2->isVisibleTo(m.get()), !readers);
    QCOMPARE(m->cardPolling(), readers);
    QCOMPARE(m->fingerReady(), readers);
    QCOMPARE(m->Image2->isVisibleTo(m.get()), readers);
    // Compares addresses: code that uses the global golPub() must work on the very object the
    // station filled.
    QCOMPARE(&core::golPub(), &m->pub());
}

// A fresh program folder: no PosSet.ini at all. The station starts with the colours its
// settings dialog shows and says where it is set up; once set up, the notice goes.
void TstStation::firstStartWithoutSettings_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("program");
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        for (const auto& [name, p] : {std::pair{"mesaro", core::ProgramKind::Mesaro},
                                      std::pair{"quillet", core::ProgramKind::Quillet}})
            row(name) << int(p);
    });
}

void TstStation::firstStartWithoutSettings()
{
    QFETCH(QString, engine);
    QFETCH(int, program);
    KALO_SKIP_UNLESS_ENGINE(engine);
    const auto kind = core::ProgramKind(program);
    TestCatalog cat(engine);
    testsupport::ProgramFolderFixture folder(cat.programDir());
    // prepare() is deliberately not called. This confirms that the program folder brings no
    // settings file of its own.
    QVERIFY(!QFile::exists(cat.programDir() + "/PosSet.ini"));
    install(kind, false);

    auto m = station(cat, kind);
    QVERIFY(m->Start());
    QVERIFY(!m->ended());
    // On failure the message lists what the prompter was asked to show, which names the cause at
    // once.
    QVERIFY2(m_prompter->texts().isEmpty(), qPrintable(m_prompter->texts().join('|')));
    const PosSettings shown = readPosSettings(StationParams::forProgram(kind).section);
    // Panel[0] belongs to panel1 and Panel[1] to panel2. The expected colours come from the
    // routine that reads the settings, not from numbers repeated here.
    QCOMPARE(m->pub().buttonColor, shown.Panel[0]);
    QCOMPARE(m->pub().buttonFontColor, shown.Panel[1]);
    auto* hint = m->findChild<QLabel*>("lblStationHint");
    // The null check comes first, so a missing label fails the test instead of crashing it.
    QVERIFY(hint && hint->isVisibleTo(m.get()));
    QVERIFY(hint->text().contains(QStringLiteral("参数设置")));

    // Set up (the settings dialog writes both keys): the next start says nothing.
    writeIniValues("PosSet", StationParams::forProgram(kind).section, {{"panel1", "255"}, {"panel2", "0"}});
    // A second station is built because the settings are taken in by Start(). The first one keeps
    // its old colours and its notice.
    auto again = station(cat, kind);
    QVERIFY(again->Start());
    QCOMPARE(again->pub().buttonColor, 255);
    QVERIFY(!again->findChild<QLabel*>("lblStationHint")->isVisibleTo(again.get()));
}

// ---------------------------------------------------------------- logins

void TstStation::logins_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("operatorKept");
    // The last member is the operator left behind after the attempt. A missing right still leaves
    // E02 set, while an unknown card or a wrong password leaves it empty.
    struct Case { const char* name; const char* way; const char* input; const char* pwd; bool opens; const char* msg; const char* kept; };
    // A typed card is looked up by its card number, such as C1, while the card reader delivers the
    // operator's own id, such as E01. "C%" must match nothing, though as an SQL pattern it would
    // fit C1 and C2.
    const Case cases[] = {
        {"password right", "password", "E01", "pw", true, "", "E01"},
        {"password wrong case", "password", "E01", "PW", false, "", ""},
        {"password unknown id", "password", "E99", "pw", false, "", ""},
        {"password no right", "password", "E02", "pw2", false, "你没有操作此功能的权限！", "E02"},
        {"wedge right", "wedge", "C1", "", true, "", "E01"},
        {"wedge unknown", "wedge", "C9", "", false, "", ""},
        {"wedge pattern is no filter", "wedge", "C%", "", false, "", ""},
        {"wedge shared card", "wedge", "DUP", "", false, "", ""},
        {"wedge no right", "wedge", "C2", "", false, "你没有操作此功能的权限！", "E02"},
        {"mifare right", "mifare", "E01", "", true, "", "E01"},
        {"mifare unknown", "mifare", "E99", "", false, "", ""},
        {"mifare no right", "mifare", "E02", "", false, "你没有操作此功能的权限！", "E02"},
        {"finger right", "finger", "FP-A", "", true, "", "E01"},
        {"finger unknown", "finger", "FP-X", "", false, "指纹不匹配，不可以登陆！", ""},
        {"finger no right", "finger", "FP-B", "", false, "你没有操作此功能的权限！", "E02"},
    };
    // Input and messages may hold Chinese text and are decoded as UTF-8. The other texts are plain
    // ASCII.
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        for (const Case& c : cases)
            row(c.name) << QString::fromLatin1(c.way) << QString::fromUtf8(c.input)
                << QString::fromLatin1(c.pwd) << c.opens << QString::fromUtf8(c.msg) << QString::fromLatin1(c.kept);
    });
}

void TstStation::logins()
{
    QFETCH(QString, engine);
    QFETCH(QString, way);
    QFETCH(QString, input);
    QFETCH(QString, password);
    QFETCH(bool, opens);
    QFETCH(QString, message);
    QFETCH(QString, operatorKept);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    testsupport::ProgramFolderFixture folder(cat.programDir());
    // An attached reader hides the password key, so the password and typed-card rows run without
    // one.
    const bool readers = way == "mifare" || way == "finger";
    install(core::ProgramKind::Mesaro, readers);
    prepare(cat, "set", false);
    NextScreen board;
    board.install(kTouchBoardScreen);

    auto m = station(cat, core::ProgramKind::Mesaro);
    QList<int> requested;
    // Notes each screen the station asks for, so the test can check the tag as well as the number
    // of openings.
    connect(m.get(), &TFrmMainPOS::loginScreenRequested, this, [&](int tag) { requested << tag; });
    QVERIFY(m->Start());
    // Set once Start() is done, and equal to the key that putCard() gives the card below.
    m->pub().option.empCardPWD = QStringLiteral("k1");
    // Drops anything said during start-up, so the later comparison sees the messages of the login
    // alone.
    m_prompter->clear();

    if (way == "password") {
        // Proves that the dialog appeared. Without it, the checks inside the lambda could be
        // passed over unnoticed.
        bool typed = false;
        // Arranged before the key is pressed, because the press does not return while the dialog
        // is open.
        testsupport::whenModal([&](QDialog* d) {
            auto* login = qobject_cast<TFrmBaseLogin*>(d);
            QVERIFY(login);
            login->Edit1->setText(input);
            login->Edit2->setText(password);
            testsupport::press(login, "btnOK");
            typed = true;
            if (!login->LoggedIn()) {
                // A refused attempt empties both fields, unless the right was missing.
                QCOMPARE(login->Edit1->text().isEmpty(), message.isEmpty());
                QVERIFY(login->isVisible());
            }
        });
        testsupport::press(m.get(), "bsSkinSpeedButton1");
        QVERIFY(typed);
    } else if (way == "wedge") {
        // The reader behaves like a keyboard: it types the number into the field and ends with
        // Return.
        QTest::keyClicks(m->Edit1, input);
        QTest::keyClick(m->Edit1, Qt::Key_Return);
        // Emptied after a refusal too, so the next card does not add its digits to the old ones.
        QVERIFY(m->Edit1->text().isEmpty());
    } else if (way == "mifare") {
        m_card->putCard(input, "k1");
        // Runs one poll directly, which spares the test from waiting for the timer.
        m->cardTimerTimer();
    } else {
        // No further call is needed: the simulated reader passes the finger on to the station by
        // itself.
        m_finger->placeFinger(input);
    }

    QCOMPARE(board.opened, opens ? 1 : 0);
    QCOMPARE(requested, opens ? QList<int>{kTouchBoardScreen} : QList<int>{});
    QCOMPARE(m_prompter->texts(), message.isEmpty() ? QStringList{} : QStringList{message});
    QCOMPARE(m->pub().currentOperator.UserID, operatorKept);
    // The flag must be down again after success and refusal alike, or the station would ignore the
    // next card.
    QVERIFY(!m->boardOpen());
}

void TstStation::boardOpenIgnoresCardPolls()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    testsupport::ProgramFolderFixture folder(cat.programDir());
    install(core::ProgramKind::Mesaro, true);
    prepare(cat, "set", false);
    NextScreen board;
    auto m = station(cat, core::ProgramKind::Mesaro);
    bool flagSeen = false;
    // Starts at -1, so the later comparison with 0 also fails if whileOpen did not run.
    int readsWhileOpen = -1;
    // Runs inside the first login, while cardTimerTimer() is still waiting for the board to close.
    // A poll that was not ignored would open a second board within the first.
    board.whileOpen = [&] {
        flagSeen = m->boardOpen();
        const int before = m_card->reads;
        m->cardTimerTimer();                 // the card is still on the reader
        // The finger reader gets the same try. A login through it would raise the count of opened
        // boards above 1.
        m_finger->placeFinger("FP-A");
        readsWhileOpen = m_card->reads - before;
    };
    board.install(kTouchBoardScreen);
    QVERIFY(m->Start());
    m->pub().option.empCardPWD = QStringLiteral("k1");
    m_card->putCard("E01", "k1");
    m->cardTimerTimer();
    QCOMPARE(board.opened, 1);
    QVERIFY(flagSeen);
    // The reader is not even asked while the board is open, so the poll stops before it touches
    // the device.
    QCOMPARE(readsWhileOpen, 0);
    QVERIFY(!m->boardOpen());
}

void TstStation::adminOnlyLogin()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    testsupport::ProgramFolderFixture folder(cat.programDir());
    install(core::ProgramKind::Quillet, false);
    prepare(cat, "KCset", false);
    // The dialog is tested without a station, so it gets a public object of its own on the
    // catalog's connection.
    core::TZuzOvoPublic pub(core::ProgramKind::Quillet);
    pub.setDb(&cat.db());
    TFrmBaseLogin dlg(pub, StationParams::quillet());
    dlg.touchKeyboard = false;
    dlg.AdminOnly = true;
    dlg.show();
    // Not an administrator: refused silently.
    dlg.Edit1->setText("E01");
    dlg.Edit2->setText("pw");
    // Called directly, since the dialog is shown without a modal loop and there is no call to wait
    // for.
    dlg.btnOKClick();
    QVERIFY(!dlg.LoggedIn());
    QVERIFY(dlg.Edit1->text().isEmpty());
    QVERIFY(m_prompter->texts().isEmpty());
    // An administrator without the front-desk right is told so.
    dlg.Edit1->setText("A01");
    dlg.Edit2->setText("adm");
    dlg.btnOKClick();
    QVERIFY(!dlg.LoggedIn());
    QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral("你没有操作此功能的权限！")});
    // The administrator check comes first and the right second. A01 passes the first, so it stays
    // as the current operator although the login is refused.
    QCOMPARE(pub.currentOperator.UserID, QStringLiteral("A01"));
    // Escape empties a field.
    dlg.Edit1->setText("x");
    // In a QDialog, Escape normally closes the window. Here it must clear the field and leave the
    // dialog open.
    QTest::keyClick(dlg.Edit1, Qt::Key_Escape);
    QVERIFY(dlg.Edit1->text().isEmpty());
    QVERIFY(dlg.isVisible());
}

// A station whose catalog does not open says why and ends, for either program; a counter
// without its screen says so at login instead of doing nothing.
void TstStation::refusedConnectionEnds()
{
    testsupport::ProgramFolderFixture folder;
    install(core::ProgramKind::Quillet, false);
    // Valid colours are supplied, so the failed connection is the one thing left to report.
    writeFile(folder.filePath("PosSet.ini"), "[KCset]\r\npanel1=0\r\npanel2=0\r\n");
    TFrmMainKC m(StationParams::quillet());
    // A count and not a flag, so that ending twice would be noticed.
    int terminated = 0;
    m.terminate = [&] { ++terminated; };
    // The body does nothing but throw, so the return type has to be written out. It would
    // otherwise be deduced as void.
    m.connectDatabase = [](core::TDM&) -> bool {
        throw core::UserError(QStringLiteral("此机时间日期与服务器不统一，不可以运行！"));
    };
    // The exception must not leave Start(): it is turned into one message with the same text and a
    // result of false.
    QVERIFY(!m.Start());
    QVERIFY(m.ended());
    QCOMPARE(terminated, 1);
    QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral("此机时间日期与服务器不统一，不可以运行！")});
}

QTEST_MAIN(TstStation)
#include "tst_station.moc"
