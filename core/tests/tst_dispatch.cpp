/*
 * Checks how a function number becomes an open screen, a shell call or a refusal, using small
 * probe screens in place of real ones. A test calls begin, registers probe factories under
 * function numbers and then dispatches; the probes append what they were given to g_seen and the
 * factories count in g_created. Those two globals, the recorded shell targets, the prompter's
 * texts and the S_Log rows are what the tests compare. cleanup takes everything down after each
 * test in an order that keeps the database alive until the windows are gone.
 */
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/screens/GolPub.h"
#include "core/screens/QtServices.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/UBase.h"
#include "core/screens/UFunctions.h"

#include "testsupport/ProgramFolderFixture.h"
#include "testsupport/TestCatalog.h"
#include "platform/logic/IniFile.h"
#include "platform/logic/ProgramFolder.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

using namespace core;

namespace {

// What the probe screens saw when they showed.
struct Seen
{
    // The -1 defaults differ from a mask of 0, which is a real result: a screen opened by tag
    // alone reports 0.
    int tag = -1;
    int mask = -1;
    bool modal = false;
    bool prepared = false;
    QString detail;
};
// Entries stand in the order in which they happened. A list screen adds two, one when it is
// prepared and one when it shows; the other probes add one per showing.
QList<Seen> g_seen;

// A screen standing in for one of the higher subsystems: it records how it was opened and
// a modal run ends by itself.
class Probe : public TFrmBase
{
public:
    Probe() { setWindowTitle(QStringLiteral("探针")); }

protected:
    void FormShow() override
    {
        g_seen.append({functionTag(), rightsMask(), isModal(), false, detail()});
        // Queued instead of called directly: FormShow runs while the dialog is still being shown,
        // before its own event loop has started, and accepting at that point would leave nothing
        // to end the loop.
        if (isModal())
            QTimer::singleShot(0, this, [this] { accept(); });
    }
    // Called while the screen shows, so an override sees the fields the dispatcher has filled in
    // by then. The editor probes also set their saved flag here, before the run ends.
    virtual QString detail() { return QString(); }
};

// The prepared flag tells its two entries apart, so a test can see that preparation comes before
// showing.
class ListProbe : public Probe, public ListScreen
{
public:
    void PrepareList() override
    {
        // The dispatcher hands over tag and mask before the list fills itself.
        g_seen.append({functionTag(), rightsMask(), false, true, QString()});
    }
};

class MasterProbe : public Probe, public MasterEditScreen
{
protected:
    QString detail() override
    {
        // The saved flag becomes the result of OpenMasterEdit, so the key chooses the outcome:
        // "42" counts as saved, another key as cancelled.
        saved = keyValue == QLatin1String("42");
        // The three texts are filled in by one call, so a percent sign inside one of them is not
        // taken for a placeholder.
        return QStringLiteral("%1|%2|%3|%4").arg(bNew).arg(keyValue, TField, TValue);
    }
};

// A document editor runs its own modal loop from EditDocument. The key field is set there, so
// finding BNo in the recorded detail proves that the dispatcher went through this method.
class BillProbe : public Probe, public BillEditScreen
{
public:
    void EditDocument() override
    {
        keyField = QStringLiteral("BNo");
        exec();
    }

protected:
    QString detail() override
    {
        saved = true;
        return QStringLiteral("%1|%2|%3|%4").arg(bNew).arg(keyField, TField, TValue);
    }
};

// Counts constructions, which separates reusing an open window from building a second one. Tests
// reset it when they need a fresh count.
int g_created = 0;
template <class T>
ScreenFactory factory()
{
    return [] {
        ++g_created;
        return new T;
    };
}

// Rights of operator 2 on the function of `tag`: browse and add unless refused.
void grant(Db& db, int tag, bool browse)
{
    // begin has already given this operator a row for each function, so the old row is removed
    // first; otherwise the insert would leave two rows that may disagree.
    db.exec("DELETE FROM B_UMRight WHERE U_ID = 2 AND BID IN (SELECT BID FROM B_Model WHERE Tag = :tag)",
            {{":tag", tag}});
    db.exec("INSERT INTO B_UMRight (U_ID, BID, bBrower, bAdd) SELECT 2, BID, :b, 1 FROM B_Model WHERE Tag = :tag",
            {{":tag", tag}, {":b", browse ? 1 : 0}});
}

// 2 + 4 = 6, the mask that results from the browse and add columns written by begin and grant.
constexpr int kBrowseAdd = 2 | 4;

} // namespace

class TstDispatch : public QObject
{
    Q_OBJECT
    std::unique_ptr<testsupport::TestCatalog> m_cat;
    std::unique_ptr<testsupport::ProgramFolderFixture> m_folder;
    std::unique_ptr<TZuzOvoPublic> m_pub;
    std::unique_ptr<QMdiArea> m_area;
    // Shared with the installed services, so the tests can read the texts the dispatcher showed.
    std::shared_ptr<ScriptedPrompter> m_prompter;
    // Filled by the replacement shell opener, so a dispatch is recorded and no program or browser
    // starts.
    QList<ShellTarget> m_shell;
    // The frame's callback reads this at each dispatch, so a test can change the address between
    // two calls.
    QString m_web;

    Db& db() { return m_cat->db(); }
    // Counts the entry lines logged under one function name. The text is the 89001 message from
    // begin with the operator's name in place of %s.
    int opened(const QString& name)
    {
        return db().scalar("SELECT COUNT(*) FROM S_Log WHERE Log = :log AND FrmName = :frm",
                           {{":log", QStringLiteral("操作员【张三】进入")}, {":frm", name}}).toInt();
    }
    bool begin(const QString& engine);

private slots:
    void cleanup();

    void childWindowsOpenOnce_data() { testsupport::engineRows(); }
    void childWindowsOpenOnce();
    void admission_data();
    void admission();
    void modalAndListWays_data() { testsupport::engineRows(); }
    void modalAndListWays();
    void shellWays_data() { testsupport::engineRows(); }
    void shellWays();
    void editors_data() { testsupport::engineRows(); }
    void editors();
    void gridColumnSetup_data() { testsupport::engineRows(); }
    void gridColumnSetup();
    void baseFormKeys_data() { testsupport::engineRows(); }
    void baseFormKeys();
};

// Builds the whole environment for one test: database, program folder with its message texts,
// services, a non-administrator with browse and add on each function, and the frame that receives
// child windows. The database comes first because the other parts use its folder or connection.
bool TstDispatch::begin(const QString& engine)
{
    m_cat = std::make_unique<testsupport::TestCatalog>(engine);
    m_folder = std::make_unique<testsupport::ProgramFolderFixture>(m_cat->programDir());
    platform::IniFile ini(m_cat->programDir() + "/language.ini");
    ini.writeString("china", "89001", QStringLiteral("操作员【%s】进入"));
    ini.writeString("china", "1064", QStringLiteral("你没有操作此功能的权限！"));
    ini.writeString("china", "1113", QStringLiteral("只有管理员才可以操作"));
    m_prompter = std::make_shared<ScriptedPrompter>();
    // Clears what an earlier test put in place before the standard services are installed; the
    // shell recorder further down has to be set after both, or it would not be the opener in use.
    resetServices();
    installQtServices(ProgramKind::Corvane, m_prompter);

    m_pub = std::make_unique<TZuzOvoPublic>(ProgramKind::Corvane);
    m_pub->setDb(&db());
    // Without logging switched on the S_Log counts would have nothing to count.
    m_pub->option.isLog = true;
    m_pub->currentOperator.U_ID = "2";
    m_pub->currentOperator.UName = QStringLiteral("张三");
    // Type 2 is not an administrator; the grid setup test changes it to 1 to be let through.
    m_pub->currentOperator.RType = 2;
    setGolPub(m_pub.get());
    db().exec("INSERT INTO B_User (U_ID, UserID, UName, RType) VALUES (2, 'zs', :n, 2)", {{":n", QStringLiteral("张三")}});
    db().exec("INSERT INTO B_UMRight (U_ID, BID, bBrower, bAdd) SELECT 2, BID, 1, 1 FROM B_Model");

    m_area = std::make_unique<QMdiArea>();
    m_area->resize(800, 600);
    m_area->show();
    setDispatchFrame(m_area.get(), [this] { return m_web; });
    m_shell.clear();
    services().shellOpener = [this](const ShellTarget& t) { m_shell.append(t); };
    g_seen.clear();
    g_created = 0;
    return true;
}

// Qt Test also calls this when a test stops at its engine check, before begin; resetting the empty
// pointers then does nothing.
void TstDispatch::cleanup()
{
    setDispatchFrame(nullptr);
    m_area.reset();
    // Closed windows are deleted later through the event queue. Running those deletions now lets
    // them finish while the operator record and the database still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    resetServices();
    // The global holds a plain pointer, so it is cleared before its object is destroyed.
    setGolPub(nullptr);
    m_pub.reset();
    m_folder.reset();
    m_cat.reset();
}

void TstDispatch::childWindowsOpenOnce()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    registerFunction(2004, factory<Probe>());     // the dish list: child under a redraw lock
    registerFunction(9005, factory<Probe>());     // a report window: child, plain

    for (int tag : {2004, 9005}) {
        // Reset for each tag, so both passes expect one construction and one showing after two
        // dispatches.
        g_created = 0;
        g_seen.clear();
        OpenFunction(tag);
        TFrmBase* first = openChildWindow(tag);
        QVERIFY(first);
        OpenFunction(tag);
        QCOMPARE(openChildWindow(tag), first);
        QCOMPARE(g_created, 1);
        QCOMPARE(g_seen.size(), 1);
        QCOMPARE(g_seen.first().tag, tag);
        QCOMPARE(g_seen.first().mask, kBrowseAdd);
        QVERIFY(!g_seen.first().modal);
        // The chain runs from the screen to its sub window, to the area's viewport, to the area
        // itself.
        QCOMPARE(first->parentWidget()->parentWidget()->parentWidget(), m_area.get());   // sub window in the frame
        QCOMPARE(m_area->activeSubWindow(), qobject_cast<QMdiSubWindow*>(first->parentWidget()));
        QCOMPARE(m_pub->currentTag, tag);
    }
    QCOMPARE(m_area->subWindowList().size(), 2);
    QCOMPARE(opened(QStringLiteral("出品资料")), 2);          // each dispatch is logged
    // The dish list opens with redrawing locked; a lock left in place would freeze the frame.
    QVERIFY(m_area->window()->updatesEnabled());

    // Closed, the window is released and the next dispatch makes a new one.
    QPointer<TFrmBase> dishes = openChildWindow(2004);
    dishes->close();
    QTRY_VERIFY(!dishes);
    QVERIFY(!openChildWindow(2004));
    QTRY_COMPARE(m_area->subWindowList().size(), 1);
    OpenFunction(2004);
    QVERIFY(openChildWindow(2004));
    // The last pass of the loop left the count at 1 for the report window, and reopening the dish
    // list makes it 2.
    QCOMPARE(g_created, 2);
}

void TstDispatch::admission_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("tag");
    QTest::addColumn<bool>("browse");
    QTest::addColumn<bool>("registered");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("refused");     // message 1064
    QTest::addColumn<int>("logged");
    QTest::addColumn<int>("mask");
    // The values in each row follow the order of the columns above. The mask is compared only
    // where a screen opens, so it has no effect in the two rows that open nothing.
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("granted") << 2001 << true << true << true << false << 1 << kBrowseAdd;
        row("browse off") << 2001 << false << true << false << true << 0 << 0;
        row("not built yet") << 2001 << true << false << false << false << 1 << kBrowseAdd;
        // Outside rights control: every right but browse, so the screen opens and any
        // browse test inside it refuses.
        row("no rights control") << 8801 << true << true << false << false << 1 << 4093;
    });
}

void TstDispatch::admission()
{
    QFETCH(QString, engine);
    QFETCH(int, tag);
    QFETCH(bool, browse);
    QFETCH(bool, registered);
    QFETCH(bool, opens);
    QFETCH(bool, refused);
    QFETCH(int, logged);
    QFETCH(int, mask);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    grant(db(), tag, browse);
    if (registered)
        registerFunction(tag, factory<Probe>());
    // A marker that no row dispatches: it must still be there after a refusal and be replaced
    // otherwise.
    m_pub->currentTag = 7;

    OpenFunction(tag);
    QCOMPARE(openChildWindow(tag) != nullptr, opens);
    QCOMPARE(g_created, opens ? 1 : 0);
    if (opens)
        QCOMPARE(openChildWindow(tag)->rightsMask(), mask);
    QCOMPARE(m_prompter->texts().contains(QStringLiteral("你没有操作此功能的权限！")), refused);
    // A function with no registered screen still becomes the current tag and is logged; a refused
    // one does neither.
    QCOMPARE(m_pub->currentTag, refused ? 7 : tag);
    QCOMPARE(db().scalar("SELECT COUNT(*) FROM S_Log WHERE Log = :log AND Tag = :tag",
                         {{":log", QStringLiteral("操作员【张三】进入")}, {":tag", tag}}).toInt(),
             logged);
    QVERIFY(m_area->subWindowList().size() == (opens ? 1 : 0));
}

void TstDispatch::modalAndListWays()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    registerFunction(1001, factory<Probe>());       // modal
    registerFunction(1007, factory<Probe>());       // modal, tag only
    registerFunction(5003, factory<ListProbe>());   // list
    registerFunction(3102, factory<Probe>());       // board, behind the front-desk defaults

    OpenFunction(1001);
    OpenFunction(1007);
    QCOMPARE(g_seen.size(), 2);
    QCOMPARE(g_seen[0].tag, 1001);
    QCOMPARE(g_seen[0].mask, kBrowseAdd);
    QVERIFY(g_seen[0].modal);
    QCOMPARE(g_seen[1].tag, 1007);
    // The tag-only way passes no rights, so the probe reports 0 although the operator has browse
    // and add.
    QCOMPARE(g_seen[1].mask, 0);
    QVERIFY(m_area->subWindowList().isEmpty());     // modal screens are released, not kept

    g_seen.clear();
    OpenFunction(5003);
    QCOMPARE(g_seen.size(), 2);
    QVERIFY(g_seen[0].prepared);                     // prepared, with tag and mask set first
    QCOMPARE(g_seen[0].tag, 5003);
    QCOMPARE(g_seen[0].mask, kBrowseAdd);
    QVERIFY(openChildWindow(5003)->isVisible());
    OpenFunction(5003);
    // One construction each for 1001, 1007 and 5003; the second dispatch of the list reuses its
    // window.
    QCOMPARE(g_created, 3);

    int checks = 0;
    bool passes = false;
    // Stands in for the check of the front-desk defaults. It is asked at each dispatch, so the
    // board stays shut the first time and opens once the answer changes, which gives two checks.
    services().posDefaultsCheck = [&] { ++checks; return passes; };
    OpenFunction(3102);
    QVERIFY(!openChildWindow(3102));
    passes = true;
    OpenFunction(3102);
    QVERIFY(openChildWindow(3102));
    QCOMPARE(checks, 2);
}

void TstDispatch::shellWays()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    m_web = QStringLiteral("https://www.example.com");
    OpenFunction(2902);
    m_web = QStringLiteral("file:///etc/passwd");
    // The refused address still reaches the opener, as a target of kind None, so it takes up index
    // 1 in the recorded list.
    OpenFunction(2902);
    OpenFunction(2903);
    OpenFunction(1902);
    OpenFunction(1903);
    QCOMPARE(m_shell.size(), 5);
    QCOMPARE(m_shell[0].kind, ShellTarget::Kind::Address);
    QCOMPARE(m_shell[0].value, QStringLiteral("https://www.example.com"));
    QCOMPARE(m_shell[1].kind, ShellTarget::Kind::None);          // only http and https leave
    QCOMPARE(m_shell[2].kind, ShellTarget::Kind::Document);
    QCOMPARE(m_shell[2].value, platform::programPath("hlp.chm"));
    QCOMPARE(m_shell[3].value, QStringLiteral("calc"));
    QCOMPARE(m_shell[4].value, QStringLiteral("Lumarin.exe"));

    grant(db(), 2903, false);
    OpenFunction(2903);
    // Still five: without the browse right the help document never gets as far as the opener.
    QCOMPARE(m_shell.size(), 5);
}

void TstDispatch::editors()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    registerMasterEditor(1004, factory<MasterProbe>());
    registerBillEditor(2003, factory<BillProbe>());
    grant(db(), 2004, false);        // the list's own tag is not what a mask of 0 looks up

    // Mask 0: the editor number's own right (tag 1004) is looked up.
    QVERIFY(OpenMasterEdit(1004, "42", true, "C_Type", QStringLiteral("热菜"), 0));
    QCOMPARE(g_seen.last().mask, kBrowseAdd);
    QCOMPARE(g_seen.last().detail, QStringLiteral("1|42|C_Type|热菜"));
    QVERIFY(g_seen.last().modal);
    QCOMPARE(m_pub->currentTag, 1004);
    QCOMPARE(opened(QStringLiteral("权限控制")), 1);
    // The list's mask is used as handed.
    QVERIFY(!OpenMasterEdit(1004, "7", false, "", "", 2 | 8));
    QCOMPARE(g_seen.last().mask, 2 | 8);
    // No right on the number: refused before anything opens.
    grant(db(), 1004, false);
    const int shown = g_seen.size();
    QVERIFY(!OpenMasterEdit(1004, "42", false, "", "", 0));
    // An unchanged count tells this false apart from the one above, where a screen did show.
    QCOMPARE(g_seen.size(), shown);
    QVERIFY(m_prompter->texts().contains(QStringLiteral("你没有操作此功能的权限！")));
    QVERIFY(!OpenMasterEdit(1002, "42", false, "", "", 6));      // no editor linked

    // Documents: no rights lookup, logged, the current tag left alone.
    grant(db(), 2003, false);
    // A marker value, to show that opening a document leaves the current tag as it was.
    m_pub->currentTag = 5;
    // The right on 2003 has just been taken away, yet the document opens with the handed mask of 2
    // | 32 = 34.
    QVERIFY(OpenBillEdit(2003, "", true, "S_ID", "01", 2 | 32));
    QCOMPARE(g_seen.last().tag, 2003);
    QCOMPARE(g_seen.last().mask, 2 | 32);
    QCOMPARE(g_seen.last().detail, QStringLiteral("1|BNo|S_ID|01"));
    QCOMPARE(m_pub->currentTag, 5);
    QCOMPARE(db().scalar("SELECT COUNT(*) FROM S_Log WHERE Tag = 2003 AND Log = :log",
                         {{":log", QStringLiteral("操作员【张三】进入")}}).toInt(), 1);
    // No bill editor is registered under 2002, so the call reports failure.
    QVERIFY(!OpenBillEdit(2002, "", true, "", "", 2));
}

void TstDispatch::gridColumnSetup()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    QStringList asked;
    services().gridColumnEditor = [&](const QString& grid) { asked << grid; return true; };
    // An empty grid name and a non-administrator both get false, and neither reaches the editor.
    QVERIFY(!GridColumnSetup(""));
    QVERIFY(!GridColumnSetup("FrmBaseListChuPin"));
    QVERIFY(m_prompter->texts().contains(QStringLiteral("只有管理员才可以操作")));
    QVERIFY(asked.isEmpty());
    m_pub->currentOperator.RType = 1;
    QVERIFY(GridColumnSetup("FrmBaseListChuPin"));
    QCOMPARE(asked, QStringList{"FrmBaseListChuPin"});

    QStringList edited;
    services().typeContentEditor = [&](QWidget*, const QString& table, const QString& node, int mode) {
        edited << QStringLiteral("%1|%2|%3").arg(table, node).arg(mode);
    };
    // The empty node is passed on as it is, which leaves nothing between the two bars in the
    // recorded text.
    EditTypeContent(nullptr, "B_ChuPinType", "", 1);
    QCOMPARE(edited, QStringList{"B_ChuPinType||1"});
}

void TstDispatch::baseFormKeys()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    TFrmBase form;
    // Qt's default tab order follows the order of creation, so the Enter key should go from first
    // to second to grid.
    auto* first = new QLineEdit(&form);
    auto* second = new QLineEdit(&form);
    auto* grid = new QTableWidget(2, 2, &form);
    auto* layout = new QVBoxLayout(&form);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addWidget(grid);
    form.show();
    // Focus checks need an active window, so the test waits for activation before it sends keys.
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));

    first->setFocus();
    QTest::keyClick(first, Qt::Key_Return);
    QVERIFY(second->hasFocus());
    // Enter on the keypad is a different key code from Return, so both are tried.
    QTest::keyClick(second, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(grid->hasFocus());
    QTest::keyClick(grid, Qt::Key_Return);
    QVERIFY(grid->hasFocus());                       // a grid keeps its Enter

    // The key is sent straight to the edit, which does not have the focus now; the form still
    // answers it, with the same help document as function 2903.
    QTest::keyClick(second, Qt::Key_F1);
    QCOMPARE(m_shell.size(), 1);
    QCOMPARE(m_shell.first().kind, ShellTarget::Kind::Document);
    QCOMPARE(m_shell.first().value, platform::programPath("hlp.chm"));

    // The caption editor changes what every operator sees: not for a clerk.
    form.CtrlF1->trigger();
    QVERIFY(m_prompter->texts().contains(QStringLiteral("只有管理员才可以操作")));
    QVERIFY(form.isVisible());
}

QTEST_MAIN(TstDispatch)
#include "tst_dispatch.moc"
