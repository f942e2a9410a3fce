/*
 * Works the takings screen and the on-account screen the way an operator would, by filling fields
 * and pressing buttons, and checks what they show, store and print. Each test calls begin() for a
 * fresh catalog, operator and set of services, seeds its rows, and only then opens a screen.
 * Questions and messages go to a scripted prompter, printed documents are collected in a list and
 * read back as text through a PDF, and screens opened from these ones are replaced by a recorder.
 * A handler for a modal dialog has to be armed before the click that opens it, because that click
 * does not return until the dialog closes.
 */
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/logic/ZuzOvoPublic.h"
#include "core/screens/DataGrid.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/PrintRender.h"
#include "core/screens/QtServices.h"
#include "core/screens/UPrintDesign.h"
#include "platform/logic/IniFile.h"
#include "tableservice/logic/OnAccount.h"
#include "tableservice/screens/RegisterScreens.h"
#include "tableservice/screens/TableScreens.h"
#include "tableservice/screens/UBaseGathCollect.h"
#include "tableservice/screens/UBaseGuaZhang.h"
#include "tableservice/screens/UBaseHuikuan.h"
#include "testsupport/ProgramFolderFixture.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/TestCatalog.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

using namespace tableservice;
using core::Db;
using core::Money;
using testsupport::TestCatalog;
using testsupport::whenModal;

namespace {

Money m(const char* s) { return Money::parse(QString::fromLatin1(s)); }
const QDate kDay(2026, 3, 5);
QDateTime at(int h, int min = 0) { return QDateTime(kDay, QTime(h, min)); }

// Stands for a screen another unit opens (the checkout, the table bill): it notes what it
// was handed and closes at once.
class VisitRecorder : public core::TFrmBase, public TableVisitScreen
{
public:
    // Static because each visit gets a new recorder from the registered factory, and the test
    // never holds that object. The list outlives a single test row, so begin() has to empty it.
    static inline QList<std::pair<TableVisit, int>> visits;
    // The mask is read at this moment, so it is the one given to the screen before the visit was
    // set.
    void setVisit(const TableVisit& v) override { visits.append({v, rightsMask()}); }

protected:
    // The zero timer delays accept() until the event loop runs, after the dialog has finished
    // showing. Without it the dialog would stay open and the press that opened it would not
    // return.
    void FormShow() override { QTimer::singleShot(0, this, &QDialog::accept); }
};

// A closed bill of the day as the checkout leaves it, with its pay rows.
void addPaidBill(Db& db, const QString& bno, const char* total, const char* gathered, const char* ret, int gathType,
                 const QString& way, qint64 cashier, const QString& cashierName, const QDateTime& paid, bool onAccount = false)
{
    // The amounts are stored as given and nothing is calculated, so the caller must keep them
    // consistent: 120 gathered with 20 returned fits a total of 100. The bill counts as opened one
    // hour before it was paid. In the calls below, type 0 is an ordinary payment and type 2 a tip.
    const qint64 bill = db.insert(
        QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, X_Date, XFTotal, Total, GathTotal, Return, NoGath, iGathType, "
                       "isFinish, isGD, KType, GathDate, GathUID, GathName) "
                       "VALUES (:b, :r, :x, :t, :t, :g, :ret, 0, :type, 1, :gd, 0, :paid, :uid, :uname) RETURNING Aut_ID"),
        {{":b", bno}, {":r", QStringLiteral("T-") + bno}, {":x", paid.addSecs(-3600)}, {":t", QVariant::fromValue(m(total))},
         {":g", QVariant::fromValue(m(gathered))}, {":ret", QVariant::fromValue(m(ret))}, {":type", gathType},
         {":gd", int(onAccount)}, {":paid", paid}, {":uid", cashier}, {":uname", cashierName}});
    int n = 0;
    // Each pay way gets a row, and only the one named by `way` holds the gathered amount. A bill
    // on account has zero in all of them.
    for (const core::Row& w : db.query(QStringLiteral("SELECT P_ID, PName, Rate FROM B_PayWay ORDER BY P_ID")))
        db.exec(QStringLiteral("INSERT INTO XFPayList (XFMasterAut_ID, P_ID, PName, Rate, YTotal, PTotal) VALUES (:id, :p, :n, 1, :y, :y)"),
                {{":id", bill}, {":p", w.text(QStringLiteral("P_ID"))}, {":n", w.text(QStringLiteral("PName"))},
                 {":y", QVariant::fromValue(w.text(QStringLiteral("PName")) == way && !onAccount ? m(gathered) : Money())}}),
            ++n;
}

// Turns a printed document into text by way of a PDF in a temporary folder, which is deleted on
// return.
QString pdfText(const core::DisplayDocument& doc)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("print.pdf"));
    core::renderPdf(doc, pdf);
    QProcess text;
    // The -layout option keeps a label and its value on one line, which lineOf() relies on. The
    // final dash sends the text to standard output.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // This is also false when pdftotext cannot be started. The result is then empty, and the
    // caller's checks on the text fail.
    if (!text.waitForFinished(30000))
        return {};
    return QString::fromUtf8(text.readAllStandardOutput());
}

// The line of a text that starts with `head`, its spaces removed.
QString lineOf(const QString& text, const QString& head)
{
    // Each line is copied so that its spaces can be removed in place. `head` must have no spaces
    // itself, and the first line that matches wins, so a label padded out to its value comes back
    // as one word such as 已结单数4.
    for (QString line : text.split(QLatin1Char('\n'))) {
        line.remove(QLatin1Char(' '));
        if (line.startsWith(head))
            return line;
    }
    return {};
}

// Prints from the template screen that the next modal step opens, noting its mask.
void printFromTemplateScreen(int* maskSeen = nullptr)
{
    // The pointer is captured by value, so the integer it points to must still exist when the
    // dialog opens. A failed QVERIFY in here leaves only this handler, not the test function.
    whenModal([maskSeen](QDialog* d) {
        auto* design = qobject_cast<core::TFrmPrintDesign*>(d);
        QVERIFY(design);
        if (maskSeen)
            *maskSeen = design->rightsMask();
        testsupport::press(d, QStringLiteral("btnPrint"));
    });
}

} // namespace

class TstTakingsScreens : public QObject
{
    Q_OBJECT
    QTemporaryDir m_settings;
    // Filled by begin() and emptied by cleanup(), so db() may be used only between the two.
    std::unique_ptr<TestCatalog> m_cat;
    std::unique_ptr<testsupport::ProgramFolderFixture> m_folder;
    // Holds a pointer to the catalog's database, and the global pointer set in begin() refers to
    // this object. It must be released before m_cat.
    std::unique_ptr<core::TZuzOvoPublic> m_pub;
    std::shared_ptr<core::ScriptedPrompter> m_prompter;
    // Takes the place of the printer and the preview: both services add to this list, so its size
    // tells how many documents came out.
    QList<core::DisplayDocument> m_printed;

    Db& db() { return m_cat->db(); }
    void begin(const QString& engine);
    void shipTemplate(int tag);
    std::unique_ptr<TFrmBaseGathCollect> openTakings(int mask);
    std::unique_ptr<TFrmBaseGuaZhang> openOnAccount(int mask);
    qint64 seedDebtor();

private slots:
    void initTestCase();
    void cleanup();
    void takingsOfTheDay_data() { testsupport::engineRows(); }
    void takingsOfTheDay();
    void takingsRefusals_data() { testsupport::engineRows(); }
    void takingsRefusals();
    void mealPeriodMenu_data() { testsupport::engineRows(); }
    void mealPeriodMenu();
    void repaymentThroughTheScreen_data() { testsupport::engineRows(); }
    void repaymentThroughTheScreen();
    void adjustmentAndLedgerPrint_data() { testsupport::engineRows(); }
    void adjustmentAndLedgerPrint();
    void ledgerDetailAndRights_data() { testsupport::engineRows(); }
    void ledgerDetailAndRights();
};

void TstTakingsScreens::initTestCase()
{
    // A settings folder already given in the environment is kept. Otherwise the variable points to
    // a temporary folder that lives as long as the test object.
    if (qEnvironmentVariableIsEmpty("KALO_SETTINGS_DIR"))
        qputenv("KALO_SETTINGS_DIR", QFile::encodeName(m_settings.path()));
}

// Builds everything a screen expects to find around it. It comes after the engine check in each
// test, so a skipped row creates nothing.
void TstTakingsScreens::begin(const QString& engine)
{
    m_cat = std::make_unique<TestCatalog>(engine);
    m_folder = std::make_unique<testsupport::ProgramFolderFixture>(m_cat->programDir());
    // The message texts the screens look up by number. The tests compare the prompter's output
    // with these exact words, so a change here must be made there too.
    platform::IniFile ini(m_cat->programDir() + "/language.ini");
    ini.writeString("china", "1064", QStringLiteral("你没有操作此功能的权限！"));
    ini.writeString("china", "1029", QStringLiteral("保存成功"));
    ini.writeString("china", "1030", QStringLiteral("保存失败"));
    ini.writeString("china", "1063", QStringLiteral("确认回款吗？"));
    ini.writeString("china", "1108", QStringLiteral("请选择收款方式"));
    m_prompter = std::make_shared<core::ScriptedPrompter>();
    m_printed.clear();
    VisitRecorder::visits.clear();
    core::resetServices();
    core::installQtServices(core::ProgramKind::Corvane, m_prompter);
    // Set after installQtServices(), so that these two replace the normal output and nothing
    // reaches a printer or opens a preview.
    core::services().printDocument = [this](const core::DisplayDocument& d, const QString&) { m_printed << d; };
    core::services().previewDocument = [this](QWidget*, const core::DisplayDocument& d) { m_printed << d; };
    core::services().grids.localDictionary = [this] { return &db(); };
    tableservice::registerScreens();
    // Registered after registerScreens(), so that the recorder takes over these two tags while the
    // takings and on-account screens stay the real ones.
    core::registerFunction(kTagCheckout, [] { return new VisitRecorder; });
    core::registerFunction(kTagTableBill, [] { return new VisitRecorder; });
    m_pub = std::make_unique<core::TZuzOvoPublic>(core::ProgramKind::Corvane);
    m_pub->setDb(&db());
    // The id and name match those the tests store for the first cashier. takingsRefusals() later
    // changes the id and RType to get an operator without rights.
    m_pub->currentOperator.U_ID = QStringLiteral("1");
    m_pub->currentOperator.UName = QStringLiteral("管理员");
    m_pub->currentOperator.RType = 1;
    m_pub->option.CompanyName = QStringLiteral("湖畔酒楼");
    // The month has to start before 2 March, the date of the debtor's bill, so that this bill
    // shows as a movement and not as part of an opening balance.
    m_pub->option.BeginDate = QDateTime(QDate(2026, 3, 1), QTime(0, 0));
    // The accounting month runs to today, so the movements saved now are in the period shown.
    m_pub->option.EndDate = QDateTime(QDate::currentDate(), QTime(0, 0));
    // Only the plain pointer is handed over, and m_pub remains the owner. It is set last, when the
    // object is complete.
    core::setGolPub(m_pub.get());
}

// Takes things down from the outside in: first the global pointer, then the object behind it, then
// the services whose functions use this test's database, and the catalog last. It also runs after
// a skipped row, where the pointers are still empty and reset() does nothing.
void TstTakingsScreens::cleanup()
{
    core::setGolPub(nullptr);
    m_pub.reset();
    core::resetServices();
    m_folder.reset();
    m_cat.reset();
}

void TstTakingsScreens::shipTemplate(int tag)
{
    QVERIFY(m_folder->shipTemplate(tag));
}

std::unique_ptr<TFrmBaseGathCollect> TstTakingsScreens::openTakings(int mask)
{
    auto form = std::make_unique<TFrmBaseGathCollect>();
    // The tag and mask are set before show(), so they are in place for whatever the screen does as
    // it opens.
    form->setFunctionTag(kTagTakings);
    form->setRightsMask(mask);
    form->resize(1000, 650);
    form->show();
    QApplication::processEvents();
    // The dates are set after the screen has been shown and its events have run, so that its own
    // starting values cannot replace them. No search is started here; the tests press sbtFind
    // themselves.
    form->dtpFrom->setDate(kDay);
    form->dtpTo->setDate(kDay);
    return form;
}

// Unlike the takings screen, this one is expected to have its customers and ledger loaded without
// any button being pressed, so rows must be seeded before it is opened.
std::unique_ptr<TFrmBaseGuaZhang> TstTakingsScreens::openOnAccount(int mask)
{
    auto form = std::make_unique<TFrmBaseGuaZhang>();
    form->setFunctionTag(kTagOnAccount);
    form->setRightsMask(mask);
    form->resize(1000, 650);
    form->show();
    QApplication::processEvents();
    return form;
}

// A customer who owes 1000 from a bill put on account in March.
qint64 TstTakingsScreens::seedDebtor()
{
    // The debt is kept in two places: the customer's GZTotal and the running balance SMoney of the
    // last movement. Both say 1000 here, and the tests expect them to move together.
    const qint64 k = db().insert(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, isGZ, GZTotal) "
                                                "VALUES ('K01', '东方酒业', 1, 1000) RETURNING Aut_ID"));
    db().exec(QStringLiteral("INSERT INTO C_GuaZhang (B_ClientAut_ID, C_ID, BNo, BDate, GDate, GType, IMoney, OMoney, SMoney, GMan) "
                             "VALUES (:k, 'K01', 'B0301', :d, :d, '挂账', 1000, 0, 1000, '东方酒业')"),
              {{":k", k}, {":d", QDateTime(QDate(2026, 3, 2), QTime(13, 0))}});
    return k;
}

// The day of two cashiers through the screen: the figures, the pay ways, the filters, the
// drill-down into the checkout and the print of the summary.
void TstTakingsScreens::takingsOfTheDay()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    shipTemplate(kTagTakings);
    // The second cashier's id comes from the database and is stored on his bills. He is picked in
    // the list by name; if the name were missing, findText() would give -1 and nothing would be
    // selected.
    const qint64 second = db().insert(QStringLiteral("INSERT INTO B_User (UserID, UName, RType) VALUES ('02', '收银员乙', 2) RETURNING U_ID"));
    addPaidBill(db(), QStringLiteral("B1"), "100", "120", "20", 0, QStringLiteral("现金"), 1, QStringLiteral("管理员"), at(12));
    addPaidBill(db(), QStringLiteral("B2"), "60", "70", "10", 2, QStringLiteral("现金"), second, QStringLiteral("收银员乙"), at(19));
    addPaidBill(db(), QStringLiteral("B3"), "80", "0", "0", 0, QString(), second, QStringLiteral("收银员乙"), at(20), true);
    addPaidBill(db(), QStringLiteral("B4"), "50", "50", "0", 0, QStringLiteral("银行卡"), second, QStringLiteral("收银员乙"), at(21));

    auto form = openTakings(4095);
    form->cbUser->setCurrentIndex(form->cbUser->findText(QStringLiteral("收银员乙")));
    testsupport::press(form.get(), QStringLiteral("sbtFind"));
    // An empty prompter shows that the search was not refused. If it was, the message texts appear
    // in the failure.
    QVERIFY2(m_prompter->texts().isEmpty(), qPrintable(m_prompter->texts().join(QLatin1Char('|'))));
    QCOMPARE(form->lblCaption->text(), QStringLiteral("日期:[2026-03-05]到[2026-03-05] 时间:00:00:00--23:59:59 收银员:收银员乙"));
    QCOMPARE(form->findChild<QLabel*>(QStringLiteral("lblClosedCount"))->text(), QStringLiteral("3"));
    QCOMPARE(form->findChild<QLabel*>(QStringLiteral("lblOnAccount"))->text(), QStringLiteral("￥80.00"));
    QCOMPARE(form->findChild<QLabel*>(QStringLiteral("lblTips"))->text(), QStringLiteral("￥10.00"));
    QCOMPARE(form->findChild<QLabel*>(QStringLiteral("lblReceived"))->text(), QStringLiteral("￥120.00"));   // 60 + 50 + 10
    // Cash and card only: the bill on account adds no line of its own, although it has pay rows
    // with zero amounts.
    QCOMPARE(form->payWays().size(), 2);
    QCOMPARE(form->payWays().first().PTotal, m("60"));      // 70 in cash less the 10 kept back
    QCOMPARE(form->gridPay->model()->totalRows(), 2);
    QCOMPARE(form->gridBill->model()->totalRows(), 3);

    // The list follows the radio button at once, with no new search. Three bills become one, and
    // shownBills() has to match what the grid shows.
    form->rbOnAccount->setChecked(true);
    QCOMPARE(form->gridBill->model()->totalRows(), 1);
    QCOMPARE(form->shownBills().first().text(QStringLiteral("BNo")), QStringLiteral("B3"));
    // The detail button works on the grid's current row, so a cell must be made current first.
    form->gridBill->view()->setCurrentIndex(form->gridBill->model()->index(0, 2));
    testsupport::press(form.get(), QStringLiteral("sbtDetail"));
    QCOMPARE(VisitRecorder::visits.size(), 1);
    QCOMPARE(VisitRecorder::visits.first().first.BNo, QStringLiteral("B3"));
    // The table id was never typed into the screen. It comes from the stored bill, where
    // addPaidBill() made it from the bill number.
    QCOMPARE(VisitRecorder::visits.first().first.R_ID, QStringLiteral("T-B3"));

    // All cashiers: the print of the summary, through the template screen.
    form->rbAll->setChecked(true);
    // The first entry of the list stands for all cashiers, so the next search covers all four
    // bills.
    form->cbUser->setCurrentIndex(0);
    testsupport::press(form.get(), QStringLiteral("sbtFind"));
    int maskSeen = 0;
    printFromTemplateScreen(&maskSeen);
    form->sbtPrint->click();
    // The template screen must get the mask of the screen that opened it.
    QCOMPARE(maskSeen, 4095);
    QCOMPARE(m_printed.size(), 1);
    const QString text = pdfText(m_printed.first());
    QVERIFY2(text.contains(QStringLiteral("湖畔酒楼")) && text.contains(QStringLiteral("收银金额统计")), qPrintable(text));
    QCOMPARE(lineOf(text, QStringLiteral("已结单数")), QStringLiteral("已结单数4"));
    QCOMPARE(lineOf(text, QStringLiteral("挂账金额")), QStringLiteral("挂账金额￥80.00"));
    QCOMPARE(lineOf(text, QStringLiteral("实收金额")), QStringLiteral("实收金额￥220.00"));   // 100 + 60 + 50, and the tip of 10
    // Cash is 120 + 70 = 190 less 20 of change and the 10 booked as a tip, which leaves 160.
    QCOMPARE(lineOf(text, QStringLiteral("现金")), QStringLiteral("现金160.00"));
}

// A mistyped time, and the drill-down for an operator without the payment right.
void TstTakingsScreens::takingsRefusals()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    addPaidBill(db(), QStringLiteral("B1"), "100", "100", "0", 0, QStringLiteral("现金"), 1, QStringLiteral("管理员"), at(12));
    auto form = openTakings(4095);
    // Not a time in any accepted form. The message must quote what was typed, and the grid must
    // stay empty because no search is run.
    form->Time1->setText(QStringLiteral("8点"));
    testsupport::press(form.get(), QStringLiteral("sbtFind"));
    QCOMPARE(m_prompter->messages.size(), 1);
    QVERIFY2(m_prompter->messages.first().text.contains(QStringLiteral("8点")), qPrintable(m_prompter->messages.first().text));
    QCOMPARE(form->gridBill->model()->totalRows(), 0);

    form->Time1->setText(QStringLiteral("00:00:00"));
    m_prompter->clear();
    testsupport::press(form.get(), QStringLiteral("sbtFind"));
    QCOMPARE(form->gridBill->model()->totalRows(), 1);
    form->gridBill->view()->setCurrentIndex(form->gridBill->model()->index(0, 2));
    // The operator changes after the search, while the screen still holds the full mask. The
    // refusal therefore comes from the rights looked up for the operator when the button is
    // pressed, not from the screen's own mask.
    m_pub->currentOperator.U_ID = QStringLiteral("77");
    m_pub->currentOperator.RType = 2;   // no rights at the table board
    testsupport::press(form.get(), QStringLiteral("sbtDetail"));
    QVERIFY(VisitRecorder::visits.isEmpty());
    QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral("你没有操作此功能的权限！")});

    // Without the export right the export menu refuses before asking for a file.
    m_prompter->clear();
    // Clears one bit only: 4095 without 128 is 3967, so every other right is still there and the
    // refusal can only come from this one.
    form->setRightsMask(4095 & ~128);
    form->exportClick(5);
    QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral("你没有操作此功能的权限！")});
}

void TstTakingsScreens::mealPeriodMenu()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // Removes the meal periods that came with the catalog, so that the menu has to fall back on
    // its fixed items.
    db().exec(QStringLiteral("DELETE FROM B_BC"));
    {
        // Without meal periods the four fixed items stay, and stand for periods that are not there.
        auto plain = openTakings(4095);
        QStringList captions;
        for (QAction* a : plain->pmShift->actions())
            captions << a->text();
        QCOMPARE(captions, (QStringList{"早班", "中班", "晚班", "整天"}));
        // The last item, 整天, sets the whole day even though the table is empty.
        plain->pmShift->actions().last()->trigger();
        QCOMPARE(plain->Time1->text(), QStringLiteral("00:00:00"));
        QCOMPARE(plain->Time2->text(), QStringLiteral("23:59:59"));
    }
    // The dispatcher opens the screen under its tag.
    std::unique_ptr<core::TFrmBase> made(core::createFunctionScreen(kTagTakings));
    // The factory returns a plain pointer, which unique_ptr takes over. The cast shows that the
    // tag leads to the right class, and the reset() below destroys the first screen before the
    // second is checked.
    QVERIFY(qobject_cast<TFrmBaseGathCollect*>(made.get()));
    made.reset(core::createFunctionScreen(kTagOnAccount));
    QVERIFY(qobject_cast<TFrmBaseGuaZhang*>(made.get()));

    db().exec(QStringLiteral("INSERT INTO B_BC (B_Name, BeginDate, EndDate, B_Type) VALUES ('夜宵', :b, :e, '次日')"),
              {{":b", QDateTime(QDate(1900, 1, 1), QTime(22, 0))}, {":e", QDateTime(QDate(1900, 1, 1), QTime(3, 30))}});
    // Opened after the row was inserted. One stored period is enough to replace all four fixed
    // items.
    auto form = openTakings(4095);
    const QList<QAction*> items = form->pmShift->actions();
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first()->text(), QStringLiteral("【 夜宵 】"));
    items.first()->trigger();
    QCOMPARE(form->Time1->text(), QStringLiteral("22:00:00"));
    QCOMPARE(form->Time2->text(), QStringLiteral("03:30:00"));
    // The period ends on the next day, so choosing it moves the end date as well: from 22:00 on 5
    // March to 03:30 on 6 March.
    QCOMPARE(form->dtpTo->date(), kDay.addDays(1));
}

// 回款 on the current customer: the dialog saves after the question, the ledger and the
// list follow, and the stored row prints its slip.
void TstTakingsScreens::repaymentThroughTheScreen()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    shipTemplate(kTagRepaymentSlip);
    const qint64 k = seedDebtor();
    auto form = openOnAccount(4095);
    QCOMPARE(form->clients().size(), 1);
    QCOMPARE(form->ledger().size(), 1);

    QString caption, number;
    // The starting values are the opposite of what is expected, so the checks below fail if the
    // handler never runs.
    bool printShownBefore = true, printShownAfter = false;
    // One answer is enough. The first save is refused for want of a pay way before the question is
    // asked, so only the second one uses it.
    m_prompter->queueConfirm(true);
    whenModal([&](QDialog* d) {
        auto* dlg = qobject_cast<TFrmBaseHuikuan*>(d);
        QVERIFY(dlg);
        caption = dlg->windowTitle();
        printShownBefore = dlg->sbtPrint->isVisibleTo(dlg);
        QCOMPARE(dlg->edtGMan->text(), QStringLiteral("东方酒业"));
        dlg->edtOMoney->setText(QStringLiteral("300"));
        testsupport::press(dlg, QStringLiteral("sbtSave"));   // no pay way yet: refused
        dlg->cbWay->setCurrentIndex(dlg->cbWay->findText(QStringLiteral("现金")));
        testsupport::press(dlg, QStringLiteral("sbtSave"));
        // The number is read after saving and is later compared with the new ledger row. The
        // dialog stays open after a save, so the handler has to close it.
        number = dlg->edtBNo->text();
        printShownAfter = dlg->sbtPrint->isVisibleTo(dlg);
        dlg->close();
    });
    // Returns only when the dialog has closed. The handler has run by then, and the values it
    // captured can be checked.
    testsupport::press(form.get(), QStringLiteral("sbtHuikuan"));
    QCOMPARE(caption, QStringLiteral("回款 [东方酒业]"));
    QVERIFY(!printShownBefore);
    QVERIFY(printShownAfter);
    QVERIFY(!number.isEmpty());
    QCOMPARE(m_prompter->texts(), (QStringList{QStringLiteral("请选择收款方式"), QStringLiteral("保存成功")}));
    QCOMPARE(m_prompter->questions, QStringList{QStringLiteral("确认回款吗？")});
    // 1000 less the repayment of 300 leaves 700. The same figure must be in the customer record,
    // in the last ledger row and in the customer list, without a new search.
    QCOMPARE(Money::fromVariant(db().scalar(QStringLiteral("SELECT GZTotal FROM B_Client WHERE Aut_ID = :k"), {{":k", k}})), m("700"));
    QCOMPARE(form->ledger().size(), 2);
    QCOMPARE(form->ledger().last().money(QStringLiteral("SMoney")), m("700"));
    QCOMPARE(form->ledger().last().text(QStringLiteral("BNo")), number);
    QCOMPARE(form->clients().first().money(QStringLiteral("GZTotal")), m("700"));
    const core::GridModel* ledgerModel = form->gridZhang->model();
    // The column is found by its field name, because its position in the grid is not fixed here.
    // This checks the formatted text, while the lines above check the stored value.
    QCOMPARE(ledgerModel->data(ledgerModel->index(1, form->gridZhang->logicalColumn(QStringLiteral("SMoney")))).toString(),
             QStringLiteral("￥700.00"));

    // 明细 on the repayment shows it stored; its slip prints from its template screen, which
    // keeps the caller's mask: no designing without the right here.
    const int mask = 4095 & ~64 & ~128;
    // 4095 without 64 and 128 is 3903. A mask other than the full one shows that the value really
    // is handed on through both dialogs.
    form->setRightsMask(mask);
    // Row 0 is the bill put on account and row 1 the repayment just saved.
    form->gridZhang->view()->setCurrentIndex(form->gridZhang->model()->index(1, 2));
    int maskSeen = 0;
    whenModal([&](QDialog* d) {
        auto* dlg = qobject_cast<TFrmBaseHuikuan*>(d);
        QVERIFY(dlg);
        QVERIFY(!dlg->sbtSave->isVisibleTo(dlg));
        QCOMPARE(dlg->edtBNo->text(), number);
        // A second handler is armed while the first dialog is still open, because the print button
        // opens the template screen on top of it. Only when that has closed does the next line
        // close the repayment.
        printFromTemplateScreen(&maskSeen);
        dlg->sbtPrint->click();
        dlg->close();
    });
    testsupport::press(form.get(), QStringLiteral("sbtDetail"));
    QCOMPARE(maskSeen, mask);
    QCOMPARE(m_printed.size(), 1);
    const QString text = pdfText(m_printed.first());
    QVERIFY2(text.contains(QStringLiteral("回款单")) && text.contains(QStringLiteral("东方酒业")), qPrintable(text));
    QCOMPARE(lineOf(text, QStringLiteral("回款金额")), QStringLiteral("回款金额300.00"));
    QCOMPARE(lineOf(text, QStringLiteral("回款方式")), QStringLiteral("回款方式现金"));
}

// 调整 with a remark lowers the debt; the ledger prints with both movements.
void TstTakingsScreens::adjustmentAndLedgerPrint()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    shipTemplate(kTagOnAccount);
    shipTemplate(kTagAdjustmentSlip);
    const qint64 k = seedDebtor();
    auto form = openOnAccount(4095);
    whenModal([&](QDialog* d) {
        auto* dlg = qobject_cast<TFrmBaseTiaoZheng*>(d);
        QVERIFY(dlg);
        // A negative increase lowers the debt: 1000 - 50 = 950.
        dlg->edtIMoney->setText(QStringLiteral("-50"));
        dlg->edtMemo->setText(QStringLiteral("抹去零头"));
        testsupport::press(dlg, QStringLiteral("sbtSave"));
        // The stored adjustment prints its slip at once from the menu.
        dlg->miPrint->trigger();
        dlg->close();
    });
    testsupport::press(form.get(), QStringLiteral("sbtTiaoZheng"));
    QCOMPARE(Money::fromVariant(db().scalar(QStringLiteral("SELECT GZTotal FROM B_Client WHERE Aut_ID = :k"), {{":k", k}})), m("950"));
    QCOMPARE(form->ledger().last().money(QStringLiteral("SMoney")), m("950"));
    QCOMPARE(m_printed.size(), 1);
    const QString slip = pdfText(m_printed.first());
    QVERIFY2(slip.contains(QStringLiteral("调整单")), qPrintable(slip));
    QCOMPARE(lineOf(slip, QStringLiteral("调增金额")), QStringLiteral("调增金额-50.00"));
    QVERIFY2(slip.contains(QStringLiteral("抹去零头")), qPrintable(slip));

    // Emptied so that the count below covers the ledger alone and not the slip printed before it.
    m_printed.clear();
    printFromTemplateScreen();
    form->sbtPrint->click();
    QCOMPARE(m_printed.size(), 1);
    const QString text = pdfText(m_printed.first());
    QVERIFY2(text.contains(QStringLiteral("挂账明细")) && text.contains(QStringLiteral("东方酒业")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("B0301")) && text.contains(QStringLiteral("调整")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("950.00")), qPrintable(text));
    // The total line counts two movements, the seeded bill and the adjustment, and the closing
    // balance is 950.
    QVERIFY2(text.contains(QStringLiteral("合计(2笔)")), qPrintable(text));
}

// 明细 on a bill put on account opens the table bill of its number; the opening row does
// nothing; without the add right neither movement opens.
void TstTakingsScreens::ledgerDetailAndRights()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedDebtor();
    auto form = openOnAccount(4095);
    form->gridZhang->view()->setCurrentIndex(form->gridZhang->model()->index(0, 2));
    testsupport::press(form.get(), QStringLiteral("sbtDetail"));
    QCOMPARE(VisitRecorder::visits.size(), 1);
    // The number comes from the ledger row alone; no bill with it was seeded in XFMaster.
    QCOMPARE(VisitRecorder::visits.first().first.BNo, QStringLiteral("B0301"));

    // April: only the opening row, which opens nothing.
    form->dtpFrom->setDate(QDate(2026, 4, 1));
    // The only movement is from 2 March, so in April it is no longer listed, and its balance is
    // carried in the opening row.
    form->dtpTo->setDate(QDate(2026, 4, 30));
    testsupport::press(form.get(), QStringLiteral("sbtFindZhang"));
    QCOMPARE(form->ledger().size(), 1);
    QCOMPARE(form->ledger().first().text(QStringLiteral("GType")), QStringLiteral("期初"));
    form->gridZhang->view()->setCurrentIndex(form->gridZhang->model()->index(0, 2));
    testsupport::press(form.get(), QStringLiteral("sbtDetail"));
    // Still the one visit from the first part, so the opening row opened nothing.
    QCOMPARE(VisitRecorder::visits.size(), 1);

    // 4095 without 4 is 4091. No dialog handler is armed for the two presses below, because both
    // must be refused before a dialog appears.
    form->setRightsMask(4095 & ~4);
    testsupport::press(form.get(), QStringLiteral("sbtHuikuan"));
    testsupport::press(form.get(), QStringLiteral("sbtTiaoZheng"));
    QCOMPARE(m_prompter->texts(), (QStringList{QStringLiteral("你没有操作此功能的权限！"), QStringLiteral("你没有操作此功能的权限！")}));
    // Only the seeded row is there, so neither button wrote a movement.
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM C_GuaZhang")).toInt(), 1);

    // The customer search narrows the list; a number nobody has empties the ledger too.
    form->edtNo->setText(QStringLiteral("K99"));
    testsupport::press(form.get(), QStringLiteral("sbtFindClient"));
    QCOMPARE(form->clients().size(), 0);
    QCOMPARE(form->ledger().size(), 0);
}

int main(int argc, char** argv)
{
    // The application object has to exist before any widget. The test object is created after it
    // and therefore destroyed first, together with anything it still holds.
    QApplication app(argc, argv);
    TstTakingsScreens test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_takings_screens.moc"
