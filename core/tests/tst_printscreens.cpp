/*
 * Drives the template list, the dialog for a new template, the report designer and
 * PrintByTemplate() with button presses and mouse events, as a user would. begin() prepares a
 * database with one bill and a template folder, and makeCaller() supplies the widget whose open
 * queries become the print data. Printed and previewed documents and the messages shown are
 * collected in m_env, where the tests read them. cleanup() discards caller and environment after
 * each test row. Tests with an engine column repeat for the engines listed by engineRows(); the
 * two designer tests set up their own sqlite environment instead.
 */
#include "core/logic/Prompter.h"
#include "core/logic/PrintTemplate.h"
#include "core/logic/PrintTemplates.h"
#include "core/logic/Services.h"
#include "core/screens/GolPub.h"
#include "core/screens/PrintRender.h"
#include "core/screens/UPrintDesign.h"
#include "core/screens/UPrintDesignAdd.h"
#include "core/screens/UReportDesign.h"

#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QLabel>
#include <QScrollArea>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

using namespace core;

namespace {

// Ties together the rows in B_MPrint, the template folder and the screens of one module. The tests
// use kTag + 1 as a second module, so that number must stay free too.
constexpr int kTag = 8803;

QString shippedReceipt()
{
    return qEnvironmentVariable("KALO_SOURCE_DIR") + "/resources/files/rep/999/999.rmf";
}

// Only warns when reading fails: QVERIFY returns without a value and so cannot stand in a function
// that returns a report.
PrintReport readReport(const QString& path)
{
    PrintReport r;
    bool notOurs = true;
    if (!loadTemplateFile(path, r, &notOurs) || notOurs)
        qWarning("cannot read %s", qPrintable(path));
    return r;
}

// Drags with the left button held, as a user does on the canvas.
void drag(QWidget* viewport, QPoint from, QPoint to)
{
    QMouseEvent press(QEvent::MouseButtonPress, from, viewport->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    // Four moves, the last landing exactly on the target. A move names no button of its own but
    // lists the left one as held, and without that the canvas would not take it as a drag.
    for (int i = 1; i <= 4; ++i) {
        const QPoint p = from + (to - from) * i / 4;
        QMouseEvent move(QEvent::MouseMove, p, viewport->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, to, viewport->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
    // Lets queued events run, so that the caller sees the result of the drag.
    QCoreApplication::processEvents();
}

} // namespace

class TstPrintScreens : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void templateScreenMainPath_data() { testsupport::engineRows(); }
    void templateScreenMainPath();
    void editingNeedsTheRight_data() { testsupport::engineRows(); }
    void editingNeedsTheRight();
    void printModulePageSwitchesTag_data() { testsupport::engineRows(); }
    void printModulePageSwitchesTag();
    void printByTemplate_data() { testsupport::engineRows(); }
    void printByTemplate();
    void designerMainPath();
    void designerSavesUnchanged();

private:
    // Returns false when the folder or the template cannot be prepared, which BEGIN() turns into a
    // failed test.
    bool begin(const QString& engine);
    Db& db() { return m_env->db(); }
    QString folder() const { return templateFolder(m_env->dir(), kTag); }
    QWidget* makeCaller();

    // Declared before the caller, so that the caller, whose models use this database, is destroyed
    // first.
    std::unique_ptr<testsupport::ScreenEnvironment> m_env;
    std::unique_ptr<QWidget> m_caller;
    // Shared by all tests of the run, which is why the two designer tests write to different file
    // names.
    QTemporaryDir m_tmp;
};

void TstPrintScreens::cleanup()
{
    // The caller goes first, because its query models still refer to the database owned by the
    // environment.
    m_caller.reset();
    m_env.reset();
}

bool TstPrintScreens::begin(const QString& engine)
{
    // Gives the message codes the texts that the tests later look for; a changed wording has to be
    // changed in both places.
    m_env = std::make_unique<testsupport::ScreenEnvironment>(engine, testsupport::MessageTexts{
        {"1064", "你没有操作此功能的权限！"},
        {"1069", "请输入格式名称！"},
        {"1070", "当前正在使用的格式不可以删除！"},
    });
    m_env->pub().option.CompanyName = QStringLiteral("好味小馆");

    // The new key comes back through RETURNING and links the detail row below to this bill.
    const qint64 bill = db().insert("INSERT INTO XFMaster (BNo, R_ID, R_Name, MNum, Total, XFTotal) "
                                    "VALUES ('B001', 'A8', 'A8', 2, 30, 30) RETURNING Aut_ID");
    db().exec("INSERT INTO XFDetail (XFMasterAut_ID, C_Name, Amount, Price, Total) VALUES (:b, :n, 1, 30, 30)",
              {{":b", bill}, {":n", QStringLiteral("酸菜鱼")}});
    if (!QDir().mkpath(folder()))
        return false;
    // QFile::copy() does not overwrite, so this also fails if the folder already holds a 999.rmf;
    // each environment has to start with a fresh one.
    return QFile::copy(shippedReceipt(), folder() + "/999.rmf");
}

// A screen with two open queries, as the checkout hands over its data.
QWidget* TstPrintScreens::makeCaller()
{
    // Replaces the caller of an earlier call. The models are children of the widget and go with
    // it; the pointer returned is only borrowed.
    m_caller = std::make_unique<QWidget>();
    m_caller->setWindowTitle(QStringLiteral("结账"));
    auto* master = new QSqlQueryModel(m_caller.get());
    // The object name decides the dataset name: QueryMaster is offered to the templates as
    // RMDSQueryMaster.
    master->setObjectName("QueryMaster");
    master->setQuery(QSqlQuery("SELECT * FROM XFMaster", db().handle()));
    auto* detail = new QSqlQueryModel(m_caller.get());
    detail->setObjectName("QueryDetail");
    detail->setQuery(QSqlQuery("SELECT * FROM XFDetail", db().handle()));
    auto* closed = new QSqlQueryModel(m_caller.get());
    // Named but without a query, so it must not appear among the datasets; the first test expects
    // just the two open ones.
    closed->setObjectName("QueryNeverOpened");
    new QSqlQueryModel(m_caller.get());   // no name: not offered
    return m_caller.get();
}

// Has to be a macro: QFETCH declares the variable in the test itself, and QVERIFY must return from
// the test and not from a helper.
#define BEGIN()                                                                                       \
    QFETCH(QString, engine);                                                                          \
    KALO_SKIP_UNLESS_ENGINE(engine);                                                          \
    QVERIFY(begin(engine))

// Walks through one session in order, and the steps build on each other: the row on show and the
// row selected carry over from one block to the next.
void TstPrintScreens::templateScreenMainPath()
{
    BEGIN();
    // Only 999.rmf gets a row in the table. The file hand.rmf, written below, is known from the
    // folder alone, yet the screen must list both.
    db().exec("INSERT INTO B_MPrint (Tag, FileName, FileTitle, isDefault, isSys) VALUES (:t, '999.rmf', :n, 1, 1)",
              {{":t", kTag}, {":n", QStringLiteral("收款单")}});
    {
        QFile foreign(folder() + "/hand.rmf");   // copied in by hand, from another program
        QVERIFY(foreign.open(QIODevice::WriteOnly));
        foreign.write("TRMReport\x01\x02");
    }
    TFrmPrintDesign frm;
    frm.prepare(kTag, 4094, makeCaller(), MaskKind::Operator, {});
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));

    QCOMPARE(frm.lblTitle->text(), QStringLiteral("结账"));
    QCOMPARE(frm.data().datasetNames(), (QStringList{"RMDSQueryMaster", "RMDSQueryDetail"}));
    QCOMPARE(frm.DBGrid1->rowCount(), 2);
    QCOMPARE(frm.DBGrid1->item(1, 0)->text(), QStringLiteral("hand.rmf"));
    // The default template is shown at once, without a click.
    QCOMPARE(frm.currentFile(), QStringLiteral("999.rmf"));
    QVERIFY(!frm.shownDocument().isEmpty());
    // The bill number comes from the caller's query, the company name from the options set in
    // begin().
    QVERIFY(frm.shownDocument().pages.first().texts().contains(QStringLiteral("单号:B001")));
    QVERIFY(frm.shownDocument().pages.first().texts().contains(QStringLiteral("好味小馆")));

    // A file that is not ours is said so and shows nothing.
    QTest::mouseClick(frm.DBGrid1->viewport(), Qt::LeftButton, {},
                      frm.DBGrid1->visualItemRect(frm.DBGrid1->item(1, 0)).center());
    // The click selected the file even though it cannot be read, so the user sees which one the
    // message is about.
    QCOMPARE(frm.currentFile(), QStringLiteral("hand.rmf"));
    QVERIFY(frm.shownDocument().isEmpty());
    QVERIFY(m_env->prompter().texts().join('|').contains(QStringLiteral("不是本系统的打印格式文件")));
    // Designing it would overwrite another program's report: refused, the file stays.
    m_env->prompter().clear();
    testsupport::press(&frm, "btnDesign");
    QCOMPARE(m_env->prompter().messages.size(), 1);
    {
        QFile foreign(folder() + "/hand.rmf");
        QVERIFY(foreign.open(QIODevice::ReadOnly));
        QCOMPARE(foreign.readAll(), QByteArray("TRMReport\x01\x02"));
    }
    // Goes back to the shipped receipt, because the new template below is made as a copy of the
    // one on show.
    QTest::mouseClick(frm.DBGrid1->viewport(), Qt::LeftButton, {},
                      frm.DBGrid1->visualItemRect(frm.DBGrid1->item(0, 0)).center());
    QVERIFY(!frm.shownDocument().isEmpty());

    // 新加 as a copy of the template shown; an empty name is refused first.
    bool designerOpened = false;
    // Must be set up before the button is pressed: the press does not return until the modal
    // dialog is closed. The inner call prepares in the same way for the designer, which opens when
    // the name is accepted.
    testsupport::whenModal([&](QDialog* d) {
        auto* add = qobject_cast<TFrmPrintDesignAdd*>(d);
        QVERIFY(add);
        testsupport::press(add, "btnOK");
        // The refused empty name must leave the dialog open, so that the user can correct it.
        QVERIFY(add->isVisible());
        QVERIFY(m_env->prompter().texts().contains(QStringLiteral("请输入格式名称！")));
        add->edtName->setText(QStringLiteral("大字收款单"));
        testsupport::whenModal([&](QDialog* designer) { designerOpened = qobject_cast<TFrmReportDesign*>(designer); });
        testsupport::press(add, "btnOK");
    });
    testsupport::press(&frm, "btnAdd");
    QVERIFY(designerOpened);
    QCOMPARE(frm.DBGrid1->rowCount(), 3);
    const QList<TemplateRow> rows = frm.rows();
    const TemplateRow added = rows.last();
    QCOMPARE(added.FileTitle, QStringLiteral("大字收款单"));
    // The file name is the tag followed by the key of the new row: tag 8803 and key 5 would give
    // 88035.rmf. The key keeps names within a tag apart.
    QCOMPARE(added.FileName, QStringLiteral("%1%2.rmf").arg(kTag).arg(added.Aut_ID));
    QCOMPARE(frm.currentFile(), added.FileName);
    QCOMPARE(readReport(folder() + "/" + added.FileName), readReport(shippedReceipt()));

    // The template on show cannot go; another one can, a system one never.
    frm.DBGrid1->selectRow(2);
    // Row 2 is the new template, which became the current one when it was added, so deleting it is
    // refused and its file stays.
    frm.N1Click();
    QVERIFY(m_env->prompter().texts().contains(QStringLiteral("当前正在使用的格式不可以删除！")));
    QVERIFY(QFile::exists(folder() + "/" + added.FileName));
    frm.DBGrid1->selectRow(0);
    // Brings row 0 on show, which releases the new template. Row 0 is marked as a system template
    // as well, so the next attempt leaves all three rows in place.
    frm.btnPreviewClick();
    frm.N1Click();
    QCOMPARE(frm.DBGrid1->rowCount(), 3);
    frm.DBGrid1->selectRow(2);
    frm.N1Click();
    QCOMPARE(frm.DBGrid1->rowCount(), 2);
    // The file must go with its row; left behind, it would be found in the folder again like
    // hand.rmf.
    QVERIFY(!QFile::exists(folder() + "/" + added.FileName));

    // Ticking 默认 is stored at once.
    frm.DBGrid1->item(1, 1)->setCheckState(Qt::Checked);
    // Changing the check mark is enough; no save button is pressed before the database is read.
    QCOMPARE(db().scalar("SELECT isDefault FROM B_MPrint WHERE Tag = :t AND FileName = 'hand.rmf'", {{":t", kTag}}).toInt(), 1);

    // 打印 prints what is shown, once, without a dialog, and closes the screen.
    testsupport::press(&frm, "btnPrint");
    QCOMPARE(m_env->printed.size(), 1);
    QVERIFY(m_env->printed.first().pages.first().texts().contains(QStringLiteral("酸菜鱼")));
    QVERIFY(!frm.isVisible());
    QCOMPARE(frm.result(), int(QDialog::Accepted));
}

void TstPrintScreens::editingNeedsTheRight()
{
    BEGIN();
    syncTemplates(db(), kTag, folder());
    m_env->pub().currentOperator.RType = 2;     // a cashier, on a front desk's fixed mask
    TFrmPrintDesign frm;
    // There is no caller here, so the screen must also open without any print data.
    frm.prepare(kTag, 4094, nullptr, MaskKind::Fixed, {});
    frm.show();
    testsupport::press(&frm, "btnAdd");       // no dialog opens: the test would hang otherwise
    testsupport::press(&frm, "btnDesign");
    // Exactly one refusal for each button, in the order pressed.
    QCOMPARE(m_env->prompter().texts(), (QStringList{"你没有操作此功能的权限！", "你没有操作此功能的权限！"}));
    QCOMPARE(frm.DBGrid1->rowCount(), 1);

    // Emptied so that the next comparison sees only the message from the print button.
    m_env->prompter().clear();
    TFrmPrintDesign noPrint;
    // Same operator, but another mask and another way of reading it: this time printing itself is
    // refused and nothing may reach the printer.
    noPrint.prepare(kTag, 2, nullptr, MaskKind::Operator, {});
    noPrint.show();
    testsupport::press(&noPrint, "btnPrint");
    QVERIFY(m_env->printed.isEmpty());
    QCOMPARE(m_env->prompter().texts(), QStringList{"你没有操作此功能的权限！"});
}

void TstPrintScreens::printModulePageSwitchesTag()
{
    BEGIN();
    // The two modules form a small tree: 99991 names 99990 as its parent, and the screen must show
    // it in that position.
    db().exec("INSERT INTO B_Model (BID, iNode, iParentNode, BMName, Tag, isPrint, iType) "
              "VALUES (99990, 99990, 0, :n, :t, 1, 0)",
              {{":n", QStringLiteral("测试打印模块")}, {":t", kTag}});
    const int otherTag = kTag + 1;
    db().exec("INSERT INTO B_Model (BID, iNode, iParentNode, BMName, Tag, isPrint, iType) "
              "VALUES (99991, 99991, 99990, :n, :t, 1, 0)",
              {{":n", QStringLiteral("另一个打印")}, {":t", otherTag}});
    // The second tag has its own folder with a file under another name, so the list shows clearly
    // which folder was read.
    QVERIFY(QDir().mkpath(templateFolder(m_env->dir(), otherTag)));
    QVERIFY(QFile::copy(shippedReceipt(), templateFolder(m_env->dir(), otherTag) + "/other.rmf"));

    TFrmPrintDesign frm;
    frm.prepare(kTag, 4094, makeCaller(), MaskKind::Operator, {});
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    // The page is not offered as a tab at first; the test turns to it by its index.
    QVERIFY(!frm.PageControl1->isTabVisible(1));
    const QList<QTreeWidgetItem*> found = frm.tvPrint->findItems(QStringLiteral("另一个打印"), Qt::MatchExactly | Qt::MatchRecursive);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first()->parent()->text(0), QStringLiteral("测试打印模块"));

    frm.PageControl1->setCurrentIndex(1);
    // Brings the entry into view first, since a click at a position outside the visible area would
    // miss it.
    frm.tvPrint->scrollToItem(found.first());
    QTest::mouseClick(frm.tvPrint->viewport(), Qt::LeftButton, {}, frm.tvPrint->visualItemRect(found.first()).center());
    // One click switches tag, folder and list together; a mixture would save templates under the
    // wrong module.
    QCOMPARE(frm.tag(), otherTag);
    QCOMPARE(frm.folder(), templateFolder(m_env->dir(), otherTag));
    QCOMPARE(frm.DBGrid1->rowCount(), 1);
    QCOMPARE(frm.DBGrid1->item(0, 0)->text(), QStringLiteral("other.rmf"));
    // The caller's data stay: the other tag's template previews with them.
    QCOMPARE(frm.currentFile(), QStringLiteral("other.rmf"));
    QVERIFY(frm.shownDocument().pages.first().texts().contains(QStringLiteral("单号:B001")));
}

// The printed and previewed counts add up over the whole test, so each check relies on the calls
// before it.
void TstPrintScreens::printByTemplate()
{
    BEGIN();
    QWidget* caller = makeCaller();
    PrintByTemplate(kTag, caller);                    // no default template: nothing, silently
    QVERIFY(m_env->printed.isEmpty() && m_env->previewed.isEmpty() && m_env->prompter().messages.isEmpty());

    db().exec("INSERT INTO B_MPrint (Tag, FileName, FileTitle, isDefault, isSys) VALUES (:t, '999.rmf', 'x', 1, 0)",
              {{":t", kTag}});
    PrintData extra;
    // The caller's own values win over the general ones: the options say 好味小馆, but the receipt
    // must show 分店.
    extra.variables.insert("CompanyName", QStringLiteral("分店"));
    PrintByTemplate(kTag, caller, extra);
    QCOMPARE(m_env->printed.size(), 1);
    QVERIFY(m_env->previewed.isEmpty());
    const QStringList texts = m_env->printed.first().pages.first().texts();
    QVERIFY(texts.contains(QStringLiteral("分店")));
    QVERIFY(texts.contains(QStringLiteral("使用Quelo，明智选择")));
    // The document takes its title from the window title of the caller.
    QCOMPARE(m_env->printed.first().title, QStringLiteral("结账"));

    // The default's file missing on this station: nothing printed, and the operator is told
    // which file it is.
    db().exec("INSERT INTO B_MPrint (Tag, FileName, FileTitle, isDefault, isSys) VALUES (:t, 'lost.rmf', 'y', 1, 0)",
              {{":t", kTag + 1}});
    m_env->prompter().clear();
    PrintByTemplate(kTag + 1, caller);
    // Still the one document from before: the missing file added none.
    QCOMPARE(m_env->printed.size(), 1);
    QCOMPARE(m_env->prompter().messages.size(), 1);
    QVERIFY2(m_env->prompter().messages.first().text.contains(QStringLiteral("lost.rmf")),
             qPrintable(m_env->prompter().messages.first().text));

    // Two switches turn printing into a preview, the option here and isInit below. Each is tried
    // alone, which gives two previews while the printed count stays at 1.
    m_env->pub().option.isPreview = true;
    PrintByTemplate(kTag, caller);
    m_env->pub().option.isPreview = false;
    m_env->pub().isInit = true;
    PrintByTemplate(kTag, caller);
    QCOMPARE(m_env->printed.size(), 1);
    QCOMPARE(m_env->previewed.size(), 2);

    // A stored name that leaves the folder is refused before any file is read.
    db().exec("UPDATE B_MPrint SET FileName = '../../999.rmf' WHERE Tag = :t", {{":t", kTag}});
    // The name comes from the database and becomes part of a path, so one that climbs out with ../
    // must end in an exception that callers can show to the user.
    QVERIFY_THROWS_EXCEPTION(UserError, PrintByTemplate(kTag, caller));
}

void TstPrintScreens::designerMainPath()
{
    m_env = std::make_unique<testsupport::ScreenEnvironment>("sqlite");
    const QString path = m_tmp.filePath("design.rmf");
    PrintData data;
    data.addDataset("RMDSQuery", std::make_shared<ValuesDataSource>(QStringList{"C_Name", "Amount"},
                                                                    QList<QVariantList>{{"鱼", 1}, {"饭", 2}}));
    // The file does not exist yet, so the design starts without bands; the first save creates it.
    TFrmReportDesign d(path, data);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));

    // Paper and a data band from the tool menu.
    d.cbPaper->setCurrentIndex(d.cbPaper->findData(int(PaperKind::Roll80)));
    // Setting the index from code does not emit activated(), which Qt keeps for a choice made by
    // the user, so the test sends it.
    emit d.cbPaper->activated(d.cbPaper->currentIndex());
    QMenu* menu = d.btnAddBand->menu();
    QAction* master = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == QStringLiteral("主数据"))
            master = a;
    QVERIFY(master);
    master->trigger();
    QCOMPARE(d.report().pages.first().bands.size(), 1);
    // The new band is bound to the dataset at hand, so its fields can print without further
    // settings.
    QCOMPARE(d.report().pages.first().bands.first().dataset, QStringLiteral("RMDSQuery"));

    // A field from the tree, by double-click.
    QTreeWidgetItem* field = d.tvFields->findItems("C_Name", Qt::MatchExactly | Qt::MatchRecursive).value(0);
    QVERIFY(field);
    const QRect fr = d.tvFields->visualItemRect(field);
    // The tree takes a double-click only on the item pressed before it, so a single click comes
    // first.
    QTest::mouseClick(d.tvFields->viewport(), Qt::LeftButton, {}, fr.center());
    QTest::mouseDClick(d.tvFields->viewport(), Qt::LeftButton, {}, fr.center());
    QCOMPARE(d.report().pages.first().bands.first().objects.size(), 1);
    QCOMPARE(d.report().pages.first().bands.first().objects.first().text, QStringLiteral("[RMDSQuery.C_Name]"));

    // Drag it 10 mm to the right with the mouse.
    QCoreApplication::processEvents();
    // A copy taken before the drag, because the report changes underneath.
    const PrintObject before = d.report().pages.first().bands.first().objects.first();
    QGraphicsItem* item = nullptr;
    // Objects are movable items inside the item of their band. There is only one so far, so the
    // loop cannot pick the wrong one.
    for (QGraphicsItem* i : d.scene->items())
        if (i->parentItem() && (i->flags() & QGraphicsItem::ItemIsMovable))
            item = i;
    QVERIFY(item);
    const QPointF centre = item->mapToScene(item->boundingRect().center());
    const QPoint from = d.gvCanvas->mapFromScene(centre);
    // The scene counts in millimetres; the view converts the 10 into pixels at its present zoom.
    const QPoint to = d.gvCanvas->mapFromScene(centre + QPointF(10, 0));
    drag(d.gvCanvas->viewport(), from, to);
    // Waits for the move to reach the report, and allows 0.6 mm because the mouse travels in whole
    // pixels.
    QTRY_VERIFY(qAbs(d.report().pages.first().bands.first().objects.first().x - (before.x + 10)) < 0.6);

    // Properties, undo and redo.
    d.edtText->setText(QStringLiteral("品名:[RMDSQuery.C_Name]"));
    // Setting the text from code does not emit editingFinished(), so the test sends it; only then
    // does the text reach the report.
    emit d.edtText->editingFinished();
    QCOMPARE(d.report().pages.first().bands.first().objects.first().text, QStringLiteral("品名:[RMDSQuery.C_Name]"));
    testsupport::press(&d, "btnUndo");
    QCOMPARE(d.report().pages.first().bands.first().objects.first().text, QStringLiteral("[RMDSQuery.C_Name]"));
    testsupport::press(&d, "btnRedo");
    // Redo must refresh the property box as well as the report, or the next edit would start from
    // an outdated text.
    QCOMPARE(d.edtText->text(), QStringLiteral("品名:[RMDSQuery.C_Name]"));
    // The dataset has two rows, so the one object prints twice.
    QCOMPARE(d.pvLive->document().pages.first().texts(), (QStringList{"品名:鱼", "品名:饭"}));

    // A half-typed expression shows its fault beside the preview, not in a message box.
    d.edtText->setText(QStringLiteral("[RMDSQuery.C_Name"));
    emit d.edtText->editingFinished();
    QVERIFY(d.lblPreviewError->text().contains(QStringLiteral("缺少")));
    QVERIFY(m_env->prompter().messages.isEmpty());
    testsupport::press(&d, "btnUndo");
    // Once the expression is whole again the old fault must disappear.
    QVERIFY(d.lblPreviewError->text().isEmpty());

    // Live preview with the bound data, then save and read back.
    testsupport::press(&d, "btnPreview");
    QCOMPARE(m_env->previewed.size(), 1);
    QCOMPARE(m_env->previewed.first().pages.first().texts(), (QStringList{"品名:鱼", "品名:饭"}));
    QCOMPARE(m_env->previewed.first().pages.first().width, 80.0);
    testsupport::press(&d, "btnSave");
    QVERIFY(!d.isModified());
    QCOMPARE(readReport(path), d.report());
}

// Opening a template and saving it with no edit must lose nothing, even properties for which the
// designer has no control.
void TstPrintScreens::designerSavesUnchanged()
{
    m_env = std::make_unique<testsupport::ScreenEnvironment>("sqlite");
    const QString path = m_tmp.filePath("copy.rmf");
    QVERIFY(QFile::copy(shippedReceipt(), path));
    const PrintReport original = readReport(path);
    TFrmReportDesign d(path, {});
    d.show();
    QCOMPARE(d.report(), original);
    testsupport::press(&d, "btnSave");
    QCOMPARE(readReport(path), original);
    d.select(1, 0);
    // The arguments of select() are band and object, both counted from zero, and the property box
    // follows the selection.
    QCOMPARE(d.edtText->text(), original.pages.first().bands.at(1).objects.at(0).text);
}

QTEST_MAIN(TstPrintScreens)
#include "tst_printscreens.moc"
