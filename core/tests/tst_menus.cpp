/*
 * Tests what the main window is built from: the menu, navigator and toolbar read from the function
 * table, the report navigator, the command box and the targets handed to the shell. The catalog
 * tests replace the function or report rows with small tables of their own, read them back and
 * flatten the result into one string, so that order, nesting and tags are compared together. One
 * test reads the shipped function table instead. The remaining tests call plain functions and need
 * no database.
 */
#include "core/logic/CommandBox.h"
#include "core/logic/FunctionTable.h"
#include "core/logic/Menus.h"

#include "testsupport/TestCatalog.h"

#include <QTest>

using namespace core;

namespace {

// A function table of our own: two top menus with a three-level branch, a top menu whose
// only child the second operator has no rights row for, a heading shown only in the
// navigator, and rows the menu never reads (another program, hidden, toolbar only).
struct FunctionRow
{
    // A row's parent is the node number of another row, not its bid; 0 puts it at the top.
    int bid, node, parent;
    const char* name;
    int tag;             // 0: no tag (NULL)
    // The order follows the rows below: flags first, then image, layout and width, where a width
    // of 0 leaves the choice to the reader.
    int title, type, menu, nav, tool, right, image, layout, width;
};

// The cases are spread over the rows: 1 to 5 form the deep branch, 6 and 7 the menu that vanishes
// for operator 2, 9 is in the navigator but not in the menu, 10 has another iType, and 11 is a
// toolbar button only. The expected strings in the tests depend on these values.
const FunctionRow kRows[] = {
    {1, 10, 0, "基础资料", 0, 1, 0, 1, 1, 0, 1, 0, 0, 0},
    {2, 1001, 10, "系统参数", 1001, 0, 0, 1, 1, 1, 1, 5, 0, 0},
    {3, 1002, 10, "子菜单", 0, 1, 0, 1, 0, 0, 1, 0, 0, 0},
    {4, 1003, 1002, "深层", 1003, 0, 0, 1, 0, 0, 1, 0, 0, 0},
    {5, 1004, 1003, "第三层", -5, 0, 0, 1, 0, 0, 1, 0, 0, 0},
    {6, 20, 0, "空菜单", 0, 1, 0, 1, 1, 0, 1, 0, 0, 0},
    {7, 2001, 20, "无权限", 2001, 0, 0, 1, 1, 0, 1, 0, 0, 0},
    {8, 30, 0, "工具", 0, 1, 0, 1, 1, 0, 1, 0, 0, 0},
    {9, 3001, 30, "计算", 3001, 0, 0, 0, 1, 1, 0, 7, 1, 0},
    {10, 9999, 0, "其他程序", 9999, 0, 1, 1, 1, 1, 0, 0, 0, 0},
    {11, 4001, 10, "隐藏功能", 4001, 0, 0, 0, 0, 1, 1, 0, 0, 120},
};

void seedFunctions(Db& db)
{
    // Empties both tables first, so that only the rows above and their rights can show up in a
    // result.
    db.exec("DELETE FROM B_UMRight");
    db.exec("DELETE FROM B_Model");
    for (const FunctionRow& r : kRows) {
        // The bid doubles as ShowOrder, and a tag of 0 is bound as a typed NULL, as headings have
        // it.
        db.exec("INSERT INTO B_Model (BID, iNode, iParentNode, BMName, ShowOrder, Tag, iTitle, iType, isMenuShow, "
                "isNav, isToolBar, isRight, TImgIndex, tLayout, tWidth) VALUES (:bid, :node, :parent, :name, :ord, "
                ":tag, :title, :type, :menu, :nav, :tool, :right, :img, :layout, :width)",
                {{":bid", r.bid}, {":node", r.node}, {":parent", r.parent}, {":name", QString::fromUtf8(r.name)},
                 {":ord", r.bid}, {":tag", r.tag ? QVariant(r.tag) : QVariant(QMetaType::fromType<int>())},
                 {":title", r.title}, {":type", r.type}, {":menu", r.menu}, {":nav", r.nav}, {":tool", r.tool},
                 {":right", r.right}, {":img", r.image}, {":layout", r.layout}, {":width", r.width}});
    }
    // Operator 1 has a rights row for every function, operator 2 for all but 无权限 (and
    // none with browse: the menu shows entries whatever the rights), operator 3 none.
    for (const FunctionRow& r : kRows) {
        db.exec("INSERT INTO B_UMRight (U_ID, BID, bBrower) VALUES (1, :bid, 1)", {{":bid", r.bid}});
        // Function 7 is the only child of "空菜单", which leaves that menu empty for operator 2.
        if (r.bid != 7)
            db.exec("INSERT INTO B_UMRight (U_ID, BID, bBrower) VALUES (2, :bid, 0)", {{":bid", r.bid}});
    }
}

// Flattens a menu into text: the caption, "#" and the tag if it can be clicked, then the children
// in brackets. A heading with one entry that has an entry of its own becomes
// "子菜单[深层#1003[第三层#0]]".
QString render(const QList<MenuNode>& nodes)
{
    QStringList parts;
    for (const MenuNode& n : nodes) {
        QString s = n.caption;
        if (n.clickable)
            s += QStringLiteral("#%1").arg(n.tag);
        if (!n.children.isEmpty())
            s += QLatin1Char('[') + render(n.children) + QLatin1Char(']');
        parts << s;
    }
    return parts.join(QLatin1Char(','));
}

// Flattens the navigator: sections are split by ";", items by "|", and each item reads
// caption#tag@image, as in "基础资料:系统参数#1001@5".
QString render(const QList<NavSection>& sections)
{
    QStringList parts;
    for (const NavSection& s : sections) {
        QStringList items;
        for (const NavItem& i : s.items)
            items << QStringLiteral("%1#%2@%3").arg(i.caption).arg(i.tag).arg(i.imageIndex);
        parts << s.caption + QLatin1Char(':') + items.join(QLatin1Char('|'));
    }
    return parts.join(QLatin1Char(';'));
}

struct ReportRow
{
    const char* cls;
    const char* name;
    // Kept as text because iTag is compared and returned as text.
    const char* tag;
    int show, ver3;
};

// Replaces all reports with the given rows; an empty list just clears the table. FrmName and RID
// are derived from the tag, so 101 gives "Frm101" and "R101", which the test checks.
void seedReports(Db& db, const QList<ReportRow>& rows)
{
    db.exec("DELETE FROM S_Rep");
    for (const ReportRow& r : rows)
        db.exec("INSERT INTO S_Rep (iClass, RName, iTag, FrmName, RID, SQL0, sDate, sWhere, sOrder, isProce, "
                "isShow, iVer3) VALUES (:cls, :name, :tag, :frm, :rid, :sql, 'XF_Date', 'a=1', 'b', 1, :show, :ver)",
                {{":cls", QString::fromUtf8(r.cls)}, {":name", QString::fromUtf8(r.name)},
                 {":tag", QString::fromLatin1(r.tag)}, {":frm", QStringLiteral("Frm") + QString::fromLatin1(r.tag)},
                 {":rid", QStringLiteral("R") + QString::fromLatin1(r.tag)}, {":sql", "SELECT 1"},
                 {":show", r.show}, {":ver", r.ver3}});
}

} // namespace

class TstMenus : public QObject
{
    Q_OBJECT

private slots:
    void menusPerOperator_data();
    void menusPerOperator();
    void toolbarForEveryone_data() { testsupport::engineRows(); }
    void toolbarForEveryone();
    void reportNav_data() { testsupport::engineRows(); }
    void reportNav();
    void seededCatalogMenus_data() { testsupport::engineRows(); }
    void seededCatalogMenus();

    void commands_data();
    void commands();
    void timeNeedsNumber();
    void reservationTick();
    void shellTargets_data();
    void shellTargets();
    void functionTable();
};

void TstMenus::menusPerOperator_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("nav");
    // The third level was seeded with tag -5 and is expected as "#0": it can be clicked but
    // carries no usable number.
    const QString deep = QStringLiteral("基础资料[系统参数#1001,子菜单[深层#1003[第三层#0]]]");
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        // "工具" stands without brackets because its only child is not a menu entry, though it does
        // appear in the navigator.
        row("every row") << "1" << deep + QStringLiteral(",空菜单[无权限#2001],工具")
            << QStringLiteral("基础资料:系统参数#1001@5;空菜单:无权限#2001@0;工具:计算#3001@7");
        // Without a rights row for its only child, "空菜单" disappears from both menu and navigator.
        // "工具" stays, since its child has a rights row even though the menu does not show it.
        row("top without children skipped") << "2" << deep + QStringLiteral(",工具")
            << QStringLiteral("基础资料:系统参数#1001@5;工具:计算#3001@7");
        row("no rights rows") << "3" << "" << "";
        // A user key that is not a number gives empty menus, not an error.
        row("key not a number") << "x" << "" << "";
    });
}

void TstMenus::menusPerOperator()
{
    QFETCH(QString, engine);
    QFETCH(QString, uid);
    QFETCH(QString, menu);
    QFETCH(QString, nav);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    seedFunctions(cat.db());
    // The menus are asked for with 0, so the row seeded with iType 1 must not appear.
    const MenuLayout layout = readMenus(cat.db(), uid, 0);
    QCOMPARE(render(layout.menu), menu);
    QCOMPARE(render(layout.nav), nav);
}

void TstMenus::toolbarForEveryone()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    seedFunctions(cat.db());
    // Takes no operator: the toolbar does not depend on rights rows.
    const QList<ToolButtonSpec> buttons = readToolbar(cat.db(), 0);
    QStringList got;
    for (const ToolButtonSpec& b : buttons)
        got << QStringLiteral("%1#%2@%3 w%4%5").arg(b.caption).arg(b.tag).arg(b.imageIndex).arg(b.width)
                   .arg(b.rightAligned ? " right" : "");
    // Ordered by node; the hidden function is still a button; another program's is not.
    QCOMPARE(got, (QStringList{"系统参数#1001@5 w80", "计算#3001@7 w80 right", "隐藏功能#4001@0 w120"}));
}

void TstMenus::reportNav()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    seedReports(cat.db(), {{"销售", "日报", "101", 1, 1},
                           {"库存", "库存表", "201", 1, 0},     // no report of the edition: no group
                           {"销售", "月报", "102", 1, 0},       // listed, but opens nothing
                           {"财务", "利润表", "301", 0, 1},     // not shown
                           {"会员", "会员消费", "401", 1, 1},
                           {"会员", "会员积分", "401", 1, 1}});  // a number used twice opens nothing
    // Edition 3 corresponds to the iVer3 column that seedReports fills.
    const ReportNav nav = readReportNav(cat.db(), 3);
    QStringList sections;
    for (const ReportSection& s : nav.sections) {
        QStringList items;
        for (const ReportItem& i : s.items)
            items << QStringLiteral("%1#%2@%3").arg(i.caption, i.iTag).arg(i.imageIndex);
        sections << s.caption + ':' + items.join('|');
    }
    // The image numbers run on across the sections, 1 and 2 under the first and 3 and 4 under the
    // second, rather than starting again.
    QCOMPARE(sections, (QStringList{"销售:日报#101@1|月报#102@2", "会员:会员消费#401@3|会员积分#401@4"}));

    QStringList listed;
    for (const ReportDefinition& d : nav.reports)
        listed << d.iTag;
    // The definitions hold only the reports of the edition: 102 is listed in the navigator but
    // absent here, while 401 is kept twice.
    QCOMPARE(listed, (QStringList{"101", "401", "401"}));
    const auto daily = findReport(nav.reports, "101");
    QVERIFY(daily);
    QCOMPARE(daily->RName, QStringLiteral("日报"));
    QCOMPARE(daily->FrmName, QStringLiteral("Frm101"));
    QCOMPARE(daily->RID, QStringLiteral("R101"));
    QCOMPARE(daily->SQL0, QStringLiteral("SELECT 1"));
    QCOMPARE(daily->sDate, QStringLiteral("XF_Date"));
    QCOMPARE(daily->sWhere, QStringLiteral("a=1"));
    QCOMPARE(daily->sOrder, QStringLiteral("b"));
    QVERIFY(daily->isProce);
    // Three ways to find nothing: a report outside the edition, a number that is not unique, and a
    // number that does not exist.
    QVERIFY(!findReport(nav.reports, "102"));
    QVERIFY(!findReport(nav.reports, "401"));
    QVERIFY(!findReport(nav.reports, "999"));

    // Another edition reads its own column; an edition the catalog has no column for is refused.
    QVERIFY(readReportNav(cat.db(), 4).reports.isEmpty());
    QVERIFY_THROWS_EXCEPTION(DbError, readReportNav(cat.db(), 11));

    // With no reports at all, the result is empty and nothing is thrown.
    seedReports(cat.db(), {});
    const ReportNav empty = readReportNav(cat.db(), 3);
    QVERIFY(empty.sections.isEmpty() && empty.reports.isEmpty());
}

// The shipped function table gives the administrator every top menu that has entries.
void TstMenus::seededCatalogMenus()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    const MenuLayout layout = readMenus(cat.db(), "1", 0);
    QVERIFY(!layout.menu.isEmpty());
    QVERIFY(!layout.nav.isEmpty());
    QStringList tops;
    for (const MenuNode& n : layout.menu) {
        // With the shipped table, each top menu shown to operator 1 must have entries under it.
        QVERIFY2(!n.children.isEmpty(), qPrintable(n.caption));
        tops << n.caption;
    }
    QVERIFY(tops.contains(QStringLiteral("帮助")));
    QVERIFY(!tops.contains(QStringLiteral("打印模板")));    // print-template tags are no menu
    // An operator without rights rows gets no menu from the shipped table either.
    QVERIFY(readMenus(cat.db(), "999", 0).menu.isEmpty());
}

void TstMenus::commands_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("refused");
    using C = BoxCommand;
    // The columns are the typed text, whether the user is an administrator, the expected command,
    // its number, and whether it is refused. Upper and lower case make no difference.
    QTest::newRow("lower case") << "checkorder" << false << int(C::CheckOrder) << 0 << false;
    QTest::newRow("toolbar") << "ToolBar" << false << int(C::ToolBar) << 0 << false;
    QTest::newRow("menubar") << "MENUBAR" << false << int(C::MenuBar) << 0 << false;
    QTest::newRow("navbar") << "navbar" << false << int(C::NavBar) << 0 << false;
    QTest::newRow("alerts") << "alater" << false << int(C::Alerts) << 0 << false;
    QTest::newRow("reminder") << "inf" << false << int(C::Reminder) << 0 << false;
    QTest::newRow("skin") << "skin" << false << int(C::Skin) << 0 << false;
    QTest::newRow("designer, admin") << "designmenu" << true << int(C::DesignMenu) << 0 << false;
    // A refused command is still recognised: the result names it and sets refused, so the caller
    // can tell it from text that is no command.
    QTest::newRow("designer, clerk") << "DESIGNMENU" << false << int(C::DesignMenu) << 0 << true;
    QTest::newRow("init, admin") << "init" << true << int(C::Init) << 0 << false;
    QTest::newRow("init, clerk") << "init" << false << int(C::Init) << 0 << true;
    QTest::newRow("clear, admin") << "ClearAccount" << true << int(C::ClearAccount) << 0 << false;
    QTest::newRow("clear, clerk") << "CLEARACCOUNT" << false << int(C::ClearAccount) << 0 << true;
    QTest::newRow("time") << "time250" << false << int(C::Time) << 250 << false;
    // Blanks between the word and its number are accepted.
    QTest::newRow("time, blank") << "time 9" << false << int(C::Time) << 9 << false;
    // A bare number is taken as a function tag without checking that such a function exists: 12
    // passes here, although functionTable expects no entry for it.
    QTest::newRow("a tag") << "12" << false << int(C::Function) << 12 << false;
    QTest::newRow("not a command") << "hello" << true << int(C::None) << 0 << false;
    // The word has to match as a whole; extra letters make it no command, even for an
    // administrator.
    QTest::newRow("command with more") << "INITX" << true << int(C::None) << 0 << false;
}

void TstMenus::commands()
{
    QFETCH(QString, text);
    QFETCH(bool, admin);
    QFETCH(int, command);
    QFETCH(int, value);
    QFETCH(bool, refused);
    const BoxAction a = readCommand(text, admin);
    QCOMPARE(int(a.command), command);
    QCOMPARE(a.value, value);
    QCOMPARE(a.refused, refused);
}

void TstMenus::timeNeedsNumber()
{
    // "TIMER" leaves "R" where the number should be and "time" leaves nothing; both throw instead
    // of falling back to 0.
    QVERIFY_THROWS_EXCEPTION(Error, readCommand("TIMER", true));
    QVERIFY_THROWS_EXCEPTION(Error, readCommand("time", true));
    // The number is read from the fifth character on, wherever "TIME" stands.
    QVERIFY_THROWS_EXCEPTION(Error, readCommand("xtime 9", true));
    QCOMPARE(initModeText(true), QStringLiteral("true"));
    QCOMPARE(initModeText(false), QStringLiteral("false"));
}

void TstMenus::reservationTick()
{
    int ticks = 0;
    QList<int> due;
    // The function advances the caller's counter. 903 is three times 301, so the loop stops
    // exactly on the third due tick.
    for (int i = 1; i <= 903; ++i)
        if (reservationTickDue(ticks))
            due << i;
    // Not at start; every 301st tick after that.
    QCOMPARE(due, (QList<int>{301, 602, 903}));
    // The counter is back at 0 after a due tick, ready for the next round.
    QCOMPARE(ticks, 0);
}

void TstMenus::shellTargets_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opens");
    QTest::newRow("http") << "http://www.example.com" << true;
    // Blanks around the address are dropped before it is judged, and the target holds the trimmed
    // text.
    QTest::newRow("https, path") << " https://example.cn/a?b=1 " << true;
    QTest::newRow("upper case") << "HTTP://EXAMPLE.COM" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("program") << "calc.exe" << false;
    QTest::newRow("ftp") << "ftp://example.com" << false;
    // The scheme alone is not enough; an address must also name a host.
    QTest::newRow("no host") << "http://" << false;
    QTest::newRow("empty") << "" << false;
}

void TstMenus::shellTargets()
{
    QFETCH(QString, address);
    QFETCH(bool, opens);
    // Only the web site tag takes its target from the address; the help path is passed along to
    // show that it is not used instead.
    const ShellTarget t = shellTargetOf(kTagWebSite, "/p/hlp.chm", address);
    QCOMPARE(t.kind == ShellTarget::Kind::Address, opens);
    // An address that is not accepted gives no target at all, rather than a target of another
    // kind.
    QCOMPARE(t.kind == ShellTarget::Kind::None, !opens);
    if (opens)
        QCOMPARE(t.value, address.trimmed());
}

void TstMenus::functionTable()
{
    // Every tag names one entry; the other shell functions name what they start.
    QSet<int> tags;
    // Tags are looked up as keys, so a duplicate would make one of the two entries unreachable;
    // the message names the tag in question.
    for (const FunctionEntry& e : functionEntries()) {
        QVERIFY2(!tags.contains(e.tag), qPrintable(QString::number(e.tag)));
        tags.insert(e.tag);
    }
    // One sample for each of four ways to open a screen. The lookups are dereferenced directly, so
    // these tags must stay in the table.
    QCOMPARE(findFunction(2004)->way, OpenWay::Child);
    QCOMPARE(findFunction(1007)->way, OpenWay::ModalTagOnly);
    QCOMPARE(findFunction(9005)->way, OpenWay::ChildPlain);
    QCOMPARE(findFunction(5003)->way, OpenWay::List);
    QVERIFY(!findFunction(12));
    QCOMPARE(findMasterEditor(1004)->screen, QStringLiteral("TFrmBaseEditListChuPin"));
    QCOMPARE(findBillEditor(9004)->caption, QStringLiteral("厨部退料单"));
    // Master editors and bill editors are separate lists: 1004 is found in the first and not in
    // the second.
    QVERIFY(!findBillEditor(1004));
    const ShellTarget help = shellTargetOf(kTagHelp, "/p/hlp.chm", "http://x.com");
    QCOMPARE(help.kind, ShellTarget::Kind::Document);
    // The help target is the path passed in, not the web address given beside it.
    QCOMPARE(help.value, QStringLiteral("/p/hlp.chm"));
    // Programs do not depend on the two text arguments, which are empty here.
    QCOMPARE(shellTargetOf(kTagReportTool, "", "").value, QStringLiteral("Lumarin.exe"));
    QCOMPARE(shellTargetOf(kTagCalculator, "", "").kind, ShellTarget::Kind::Program);
}

// Only values and database rows are checked, so no window system is needed.
QTEST_GUILESS_MAIN(TstMenus)
#include "tst_menus.moc"
