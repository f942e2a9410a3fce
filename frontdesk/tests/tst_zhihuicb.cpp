#include "core/logic/Prompter.h"
#include "core/screens/DataGrid.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/GolPub.h"
#include "frontdesk/logic/PosSettings.h"
#include "frontdesk/logic/Station.h"
#include "frontdesk/logic/TouchBoard.h"
#include "frontdesk/screens/RegisterScreens.h"
#include "frontdesk/screens/TouchKit.h"
#include "frontdesk/screens/UBaseRoomPos.h"
#include "frontdesk/screens/UBaseZhiHuiCB.h"
#include "platform/logic/IniFile.h"
#include "tableservice/screens/RoomBoard.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <memory>

using namespace frontdesk;
using core::Db;
using testsupport::ScreenEnvironment;

namespace {

const QDateTime kNow(QDate(2026, 12, 27), QTime(18, 30, 5));

template <class T>
T* W(QObject* screen, const char* name)
{
    T* w = screen->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

void click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton);
}

void press(QObject* screen, const char* name)
{
    click(W<QPushButton>(screen, name));
}

QStringList captions(const TButtonPanel* panel)
{
    QStringList out;
    for (const TSkinButton* b : panel->buttons())
        out << b->text();
    return out;
}

void clickCaption(TButtonPanel* panel, const QString& caption)
{
    for (TSkinButton* b : panel->buttons())
        if (b->text() == caption) {
            click(b);
            return;
        }
    QFAIL(qPrintable(QStringLiteral("no key ") + caption));
}

// The names a grid shows, in the order shown.
QStringList names(core::DataGrid* grid)
{
    QStringList out;
    core::GridModel* m = grid->model();
    for (int i = 0; i < m->shownRows(); ++i)
        out << m->value(m->shownRow(i), QStringLiteral("C_Name")).toString();
    return out;
}

QRect rowRect(core::DataGrid* grid, int row)
{
    return grid->view()->visualRect(grid->model()->rowIndex(row, grid->logicalColumn(QStringLiteral("C_Name"))));
}

void clickRow(core::DataGrid* grid, int row)
{
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, rowRect(grid, row).center());
}

QString currentName(core::DataGrid* grid)
{
    return grid->currentValue(QStringLiteral("C_Name")).toString();
}

QStringList listedNotes(const TFrmBaseZhiHuiCB& s)
{
    QStringList out;
    for (const tableservice::NoticeLine& l : s.listed())
        out << l.Remark;
    return out;
}

} // namespace

class TstZhiHuiCB : public QObject
{
    Q_OBJECT
    std::unique_ptr<ScreenEnvironment> m_env;
    qint64 m_bill = 0;
    qint64 m_fish = 0, m_rice = 0, m_soup = 0;

    Db& db() { return m_env->db(); }
    void begin(const QString& engine);
    // Table A03 ordered with bill B003: 鲈鱼 (its note "少盐", given free), 米饭, 例汤; the bill
    // notes 加快 and 先上汤; the categories 口味 (加辣, 免葱) and 做法 (清蒸).
    void seed();
    std::unique_ptr<TFrmBaseZhiHuiCB> showScreen();
    core::Row line(qint64 id)
    {
        return db().one(QStringLiteral("SELECT * FROM XFDetail WHERE Aut_ID = :id"), {{":id", id}}).value();
    }
    int queued() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM S_PrintList")).toInt(); }

private slots:
    void cleanup();

    void noteButtonsAndStatusBar_data() { testsupport::engineRows(); }
    void noteButtonsAndStatusBar();
    void billNoteAloneQueuesOneRow_data() { testsupport::engineRows(); }
    void billNoteAloneQueuesOneRow();
    void noticeListAndItemNotes_data() { testsupport::engineRows(); }
    void noticeListAndItemNotes();
    void fromTheBoardByKeysAndClicks_data() { testsupport::engineRows(); }
    void fromTheBoardByKeysAndClicks();
    void lineMovedMeanwhileRefusesTheSend_data() { testsupport::engineRows(); }
    void lineMovedMeanwhileRefusesTheSend();
};

void TstZhiHuiCB::cleanup()
{
    m_env.reset();
}

void TstZhiHuiCB::begin(const QString& engine)
{
    m_env = std::make_unique<ScreenEnvironment>(engine, testsupport::MessageTexts{}, core::ProgramKind::Mesaro);
    m_env->pub().currentOperator.UName = QStringLiteral("收银员甲");
    m_env->pub().company = QStringLiteral("本店");
    m_env->pub().option.refreshTime = 0;
    frontdesk::registerScreens();
}

void TstZhiHuiCB::seed()
{
    db().exec(QStringLiteral("DELETE FROM B_CRoom"));
    db().exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, iType, BNo, MNum) VALUES ('A03', 'A03号', 4, 'B003', 4)"));
    m_bill = db().insert(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, X_ID, X_Date, isFinish, MNum, Remark) "
                                        "VALUES ('B003', 'A03', 'A03号', 'K03', :d, 0, 4, '靠窗') RETURNING Aut_ID"),
                         {{":d", kNow}});
    const auto addLine = [&](int no, const char* name, const char* type, const char* note) {
        return db().insert(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, No, C_ID, C_Name, Unit, Amount, TypeName, "
                                          "Remark, isPrint, isChuPin, isWait) "
                                          "VALUES (:k, :no, :c, :n, '份', 1, :t, :r, 1, 0, 0) RETURNING Aut_ID"),
                           {{":k", m_bill}, {":no", no}, {":c", QString::number(100 + no)},
                            {":n", QString::fromUtf8(name)}, {":t", QString::fromUtf8(type)}, {":r", QString::fromUtf8(note)}});
    };
    m_fish = addLine(1, "鲈鱼", "赠单", "少盐");
    m_rice = addLine(2, "米饭", "点单", "");
    m_soup = addLine(3, "例汤", "点单", "");
    int code = 0;
    for (const char* note : {"加快", "先上汤"})
        db().exec(QStringLiteral("INSERT INTO B_BillRemrak (BR_ID, BRWay, JPrice) VALUES (:i, :w, 0)"),
                  {{":i", QString::number(++code)}, {":w", QString::fromUtf8(note)}});
    const auto addCategory = [&](const char* id, const char* name, const QList<const char*>& ways) {
        const qint64 key = db().insert(QStringLiteral("INSERT INTO B_JG (J_ID, JGTYPE) VALUES (:i, :n) RETURNING Aut_ID"),
                                       {{":i", QString::fromLatin1(id)}, {":n", QString::fromUtf8(name)}});
        int n = 0;
        for (const char* way : ways)
            db().exec(QStringLiteral("INSERT INTO B_JGWay (J_ID, JGWay, JPrice, B_JGAut_ID) VALUES (:i, :w, 2, :g)"),
                      {{":i", QString::fromLatin1(id) + QString::number(++n)}, {":w", QString::fromUtf8(way)}, {":g", key}});
    };
    addCategory("1", "口味", {"加辣", "免葱"});
    addCategory("2", "做法", {"清蒸"});
}

std::unique_ptr<TFrmBaseZhiHuiCB> TstZhiHuiCB::showScreen()
{
    auto s = std::make_unique<TFrmBaseZhiHuiCB>();
    s->now = [] { return kNow; };
    tableservice::TableVisit visit;
    visit.R_ID = QStringLiteral("A03");
    visit.BNo = QStringLiteral("B003");
    s->setVisit(visit);
    s->resize(1024, 768);
    s->show();
    QApplication::processEvents();
    return s;
}

// The panels as they open and as their keys change them; the bill note built key by key,
// and a cooking way with nothing listed changing nothing.
void TstZhiHuiCB::noteButtonsAndStatusBar()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seed();
    QVERIFY(!QFile::exists(m_env->dir() + QStringLiteral("/PosSet.ini")));
    auto s = showScreen();
    QCOMPARE(W<QLineEdit>(s.get(), "edtR_ID")->text(), QStringLiteral("A03"));
    QCOMPARE(W<QLineEdit>(s.get(), "edtX_ID")->text(), QStringLiteral("K03"));
    QCOMPARE(W<QLineEdit>(s.get(), "edtRemark")->text(), QStringLiteral("靠窗"));
    QVERIFY(W<QLineEdit>(s.get(), "edtRemark")->isReadOnly());
    QCOMPARE(names(s->billGrid()), (QStringList{"鲈鱼", "米饭", "例汤"}));
    QVERIFY(names(s->noticeGrid()).isEmpty());
    QCOMPARE(W<QLabel>(s.get(), "lblOperator")->text(), QStringLiteral("操作员: 收银员甲"));
    QCOMPARE(W<QLabel>(s.get(), "lblClock")->text(), boardClockText(kNow));
    QCOMPARE(W<QLabel>(s.get(), "lblCompany")->text(), QStringLiteral("本店"));
    QVERIFY(s->isMaximized());
    for (const char* key : {"bsSkinSpeedButton7", "bsSkinSpeedButton12", "bsSkinSpeedButton3", "sbtCollect"})
        QVERIFY(W<QPushButton>(s.get(), key)->autoRepeat());

    // The bill notes on the left, every cooking way on the right, in the station's default
    // colours when it was never set up.
    QCOMPARE(s->noteKinds(), TFrmBaseZhiHuiCB::NoteKinds::BillRemarks);
    QCOMPARE(captions(s->noteKindPanel()), (QStringList{"加快", "先上汤"}));
    QCOMPARE(captions(s->cookingWayPanel()), (QStringList{"加辣", "免葱", "清蒸"}));
    const auto colours = PosSettings::defaultColours();
    QCOMPARE(s->noteKindPanel()->buttons().at(0)->backColour(), colorFromWin(colours[10]));
    QCOMPARE(s->cookingWayPanel()->buttons().at(0)->fontColour(), colorFromWin(colours[11]));
    QCOMPARE(s->noteKindPanel()->buttons().at(0)->size(), QSize(115, 80));
    QCOMPARE(s->cookingWayPanel()->buttons().at(0)->size(), QSize(96, 80));

    clickCaption(s->noteKindPanel(), QStringLiteral("加快"));
    clickCaption(s->noteKindPanel(), QStringLiteral("先上汤"));
    QCOMPARE(s->billNote(), QStringLiteral("加快;先上汤;"));
    press(s.get(), "bsSkinSpeedButton4");   // 取消单注
    QVERIFY(s->billNote().isEmpty());
    clickCaption(s->cookingWayPanel(), QStringLiteral("加辣"));
    QVERIFY(s->listed().isEmpty());
    QVERIFY(s->billNote().isEmpty());

    // "品注" puts the categories on the left; a category shows its own ways. A colour set on
    // the station shows at the next build.
    WriteIniValue(QString::fromLatin1(kStationFile), QString::fromLatin1(kPosSetSection), QStringLiteral("panel11"),
                  QString::number(0x0000FF));
    press(s.get(), "bsSkinSpeedButton2");
    QCOMPARE(s->noteKinds(), TFrmBaseZhiHuiCB::NoteKinds::CookingTypes);
    QCOMPARE(captions(s->noteKindPanel()), (QStringList{"口味", "做法"}));
    QCOMPARE(s->noteKindPanel()->buttons().at(0)->backColour(), QColor(Qt::red));
    clickCaption(s->noteKindPanel(), QStringLiteral("做法"));
    QCOMPARE(captions(s->cookingWayPanel()), QStringList{"清蒸"});
    QVERIFY(s->billNote().isEmpty());
    // The right panel's held keys scroll it by a row of keys.
    const qint64 way = db().scalar(QStringLiteral("SELECT Aut_ID FROM B_JG WHERE JGTYPE = '做法'")).toLongLong();
    for (int i = 0; i < 40; ++i)
        db().exec(QStringLiteral("INSERT INTO B_JGWay (J_ID, JGWay, JPrice, B_JGAut_ID) VALUES (:i, :w, 0, :g)"),
                  {{":i", QStringLiteral("3%1").arg(i, 2, 10, QLatin1Char('0'))}, {":w", QStringLiteral("做法%1").arg(i)}, {":g", way}});
    clickCaption(s->noteKindPanel(), QStringLiteral("做法"));
    QScrollBar* bar = s->cookingWayPanel()->area()->verticalScrollBar();
    QVERIFY(bar->maximum() >= 80);
    press(s.get(), "sbtCollect");
    QCOMPARE(bar->value(), 80);
    press(s.get(), "bsSkinSpeedButton3");
    QCOMPARE(bar->value(), 0);
    press(s.get(), "sbtOpen");
    QCOMPARE(captions(s->noteKindPanel()), (QStringList{"加快", "先上汤"}));

    // "退出" writes nothing.
    clickCaption(s->noteKindPanel(), QStringLiteral("加快"));
    press(s.get(), "sbtQuit");
    QVERIFY(!s->isVisible());
    QCOMPARE(s->result(), int(QDialog::Rejected));
    QVERIFY(db().scalar(QStringLiteral("SELECT MRemark FROM XFMaster WHERE Aut_ID = :k"), {{":k", m_bill}}).toString().isEmpty());
    QCOMPARE(queued(), 0);
}

// A bill note sent with no line listed: the header takes it, one queue row of the front
// desk's form carries it, the lines stay as they were, and the screen closes.
void TstZhiHuiCB::billNoteAloneQueuesOneRow()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seed();
    auto s = showScreen();
    clickCaption(s->noteKindPanel(), QStringLiteral("加快"));
    clickCaption(s->noteKindPanel(), QStringLiteral("先上汤"));
    press(s.get(), "bsSkinSpeedButton1");   // 发出知会
    QVERIFY(!s->isVisible());
    QCOMPARE(s->result(), int(QDialog::Accepted));
    QCOMPARE(db().scalar(QStringLiteral("SELECT MRemark FROM XFMaster WHERE Aut_ID = :k"), {{":k", m_bill}}).toString(),
             QStringLiteral("加快;先上汤;"));
    const core::Rows rows = db().query(QStringLiteral("SELECT PrintName, Remark, Operator FROM S_PrintList"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).text(QStringLiteral("PrintName")), QStringLiteral("allPrint"));
    QCOMPARE(rows.at(0).text(QStringLiteral("Remark")), QStringLiteral("加快;先上汤;"));
    QVERIFY(rows.at(0).isNull(QStringLiteral("Operator")));
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE PrintType IS NOT NULL")).toInt(), 0);
}

// Lines put on the list and taken off, item notes from the cooking-way keys, the arrows, and
// the send: a note given before the next line is listed is gone (the list is read again), a
// line taken off keeps what it had, the listed ones go with PrintType 1, their notes and
// their own type, and a bill note with them queues nothing.
void TstZhiHuiCB::noticeListAndItemNotes()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seed();
    auto s = showScreen();
    core::DataGrid* bill = s->billGrid();
    core::DataGrid* notice = s->noticeGrid();

    // The arrows move in the bill's lines while they have the focus.
    clickRow(bill, 0);
    press(s.get(), "bsSkinSpeedButton8");
    QCOMPARE(currentName(bill), QStringLiteral("米饭"));
    press(s.get(), "bsSkinSpeedButton8");
    press(s.get(), "bsSkinSpeedButton8");
    QCOMPARE(currentName(bill), QStringLiteral("例汤"));
    press(s.get(), "bsSkinSpeedButton9");
    QCOMPARE(currentName(bill), QStringLiteral("米饭"));

    // 米饭 listed and given 加辣; then 例汤 listed: 米饭's note is gone, 例汤 has none.
    press(s.get(), "bsSkinSpeedButton10");
    QCOMPARE(names(bill), (QStringList{"鲈鱼", "例汤"}));
    QCOMPARE(names(notice), QStringList{"米饭"});
    clickCaption(s->cookingWayPanel(), QStringLiteral("加辣"));
    clickCaption(s->cookingWayPanel(), QStringLiteral("免葱"));
    QCOMPARE(listedNotes(*s), QStringList{"加辣;免葱;"});
    QCOMPARE(notice->model()->value(0, QStringLiteral("Remark")).toString(), QStringLiteral("加辣;免葱;"));
    clickRow(bill, 1);
    press(s.get(), "bsSkinSpeedButton10");
    QCOMPARE(names(notice), (QStringList{"米饭", "例汤"}));
    QCOMPARE(listedNotes(*s), (QStringList{"", ""}));
    QCOMPARE(names(bill), QStringList{"鲈鱼"});

    // The fish by a double click; its stored note comes along, and the new way is added to it.
    clickRow(bill, 0);
    QTest::mouseDClick(bill->view()->viewport(), Qt::LeftButton, {}, rowRect(bill, 0).center());
    QCOMPARE(names(notice), (QStringList{"鲈鱼", "米饭", "例汤"}));
    QVERIFY(names(bill).isEmpty());
    QCOMPARE(currentName(notice), QStringLiteral("鲈鱼"));
    clickCaption(s->cookingWayPanel(), QStringLiteral("清蒸"));
    QCOMPARE(listedNotes(*s), (QStringList{"少盐;清蒸;", "", ""}));
    press(s.get(), "bsSkinSpeedButton5");   // 取消品注
    QCOMPARE(listedNotes(*s), (QStringList{"", "", ""}));
    clickCaption(s->cookingWayPanel(), QStringLiteral("清蒸"));

    // In the list the arrows move its line; "删除" takes the current one off.
    notice->view()->setFocus();
    press(s.get(), "bsSkinSpeedButton8");
    QCOMPARE(currentName(notice), QStringLiteral("米饭"));
    press(s.get(), "bsSkinSpeedButton11");
    QCOMPARE(names(notice), (QStringList{"鲈鱼", "例汤"}));
    QCOMPARE(names(bill), QStringList{"米饭"});
    // "删除出品" empties the list; picked again, the soup is the current line for its note.
    press(s.get(), "bsSkinSpeedButton6");
    QVERIFY(names(notice).isEmpty());
    QCOMPARE(names(bill), (QStringList{"鲈鱼", "米饭", "例汤"}));
    clickRow(bill, 0);
    press(s.get(), "bsSkinSpeedButton10");
    clickRow(bill, 1);
    press(s.get(), "bsSkinSpeedButton10");
    QCOMPARE(names(notice), (QStringList{"鲈鱼", "例汤"}));
    clickCaption(s->cookingWayPanel(), QStringLiteral("免葱"));
    QCOMPARE(listedNotes(*s), (QStringList{"少盐", "免葱;"}));
    clickCaption(s->noteKindPanel(), QStringLiteral("加快"));

    press(s.get(), "bsSkinSpeedButton1");
    QVERIFY(!s->isVisible());
    QCOMPARE(queued(), 0);
    QCOMPARE(db().scalar(QStringLiteral("SELECT MRemark FROM XFMaster WHERE Aut_ID = :k"), {{":k", m_bill}}).toString(),
             QStringLiteral("加快;"));
    const core::Row fish = line(m_fish), rice = line(m_rice), soup = line(m_soup);
    QCOMPARE(fish.integer(QStringLiteral("PrintType")), 1);
    QCOMPARE(fish.text(QStringLiteral("Remark")), QStringLiteral("少盐"));
    QCOMPARE(fish.text(QStringLiteral("TypeName")), QStringLiteral("赠单"));
    QCOMPARE(soup.integer(QStringLiteral("PrintType")), 1);
    QCOMPARE(soup.text(QStringLiteral("Remark")), QStringLiteral("免葱;"));
    QVERIFY(rice.isNull(QStringLiteral("PrintType")));
    QVERIFY(rice.text(QStringLiteral("Remark")).isEmpty());
}

// From the touch board: "知会厨部" on the ordered table, a line picked by the arrow keys and
// Enter, a cooking way, "发出知会"; the board stays.
void TstZhiHuiCB::fromTheBoardByKeysAndClicks()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seed();
    QVERIFY(core::isFunctionRegistered(kPosNotifyScreen));
    auto board = std::make_unique<TFrmBaseRoomPos>();
    board->resize(1024, 768);
    board->show();
    QApplication::processEvents();
    QTest::mouseClick(board->board()->viewport(), Qt::LeftButton, {}, board->board()->cellRect(0).center());

    bool opened = false;
    QString table;
    QStringList listed;
    testsupport::whenModal([&](QDialog* d) {
        auto* s = qobject_cast<TFrmBaseZhiHuiCB*>(d);
        if (!s)
            return;
        opened = true;
        table = W<QLineEdit>(s, "edtR_ID")->text();
        QWidget* view = s->billGrid()->view();
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Return);
        listed = names(s->noticeGrid());
        clickCaption(s->cookingWayPanel(), QStringLiteral("加辣"));
        press(s, "bsSkinSpeedButton1");
    });
    press(board.get(), "sbtNotify");
    QVERIFY(opened);
    QCOMPARE(table, QStringLiteral("A03"));
    QCOMPARE(listed, QStringList{"米饭"});
    QCOMPARE(line(m_rice).integer(QStringLiteral("PrintType")), 1);
    QCOMPARE(line(m_rice).text(QStringLiteral("Remark")), QStringLiteral("加辣;"));
    QVERIFY(line(m_soup).isNull(QStringLiteral("PrintType")));
    QCOMPARE(queued(), 0);
    QVERIFY(board->isVisible());
    QVERIFY(m_env->prompter().texts().isEmpty());
}

// A note typed into the list's 新品注 cell is the line's; when another station has taken the
// listed line off the bill meanwhile, the send says so, writes nothing and the screen stays.
void TstZhiHuiCB::lineMovedMeanwhileRefusesTheSend()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seed();
    auto s = showScreen();
    clickRow(s->billGrid(), 1);
    press(s.get(), "bsSkinSpeedButton10");
    core::DataGrid* notice = s->noticeGrid();
    const QModelIndex cell = notice->model()->rowIndex(0, notice->logicalColumn(QStringLiteral("Remark")));
    QTest::mouseClick(notice->view()->viewport(), Qt::LeftButton, {}, notice->view()->visualRect(cell).center());
    QTest::keyClick(notice->view(), Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    QVERIFY(editor && editor != notice->view());
    testsupport::typeKeys(editor, QStringLiteral("少冰"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();   // the grid stores an edit after the key
    QCOMPARE(listedNotes(*s), QStringList{"少冰"});
    clickCaption(s->noteKindPanel(), QStringLiteral("加快"));

    m_env->catalog().openAnother()->exec(QStringLiteral("UPDATE XFDetail SET XFMasterAut_ID = 0 WHERE Aut_ID = :id"),
                                         {{":id", m_rice}});
    press(s.get(), "bsSkinSpeedButton1");
    QVERIFY(s->isVisible());
    QVERIFY2(m_env->shown().contains(QStringLiteral("知会没有发出")), qPrintable(m_env->shown()));
    QCOMPARE(queued(), 0);
    QVERIFY(db().scalar(QStringLiteral("SELECT MRemark FROM XFMaster WHERE Aut_ID = :k"), {{":k", m_bill}}).toString().isEmpty());
    QVERIFY(line(m_rice).isNull(QStringLiteral("PrintType")));
    QVERIFY(line(m_rice).text(QStringLiteral("Remark")).isEmpty());
}

QTEST_MAIN(TstZhiHuiCB)
#include "tst_zhihuicb.moc"
