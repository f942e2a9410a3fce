/*
 * Takes an empty floor to an opened table through the real dialogs, then reads the database to
 * confirm each stage. A modal dialog holds up the call that opens it, so the script for a dialog
 * is queued with whenModal before the click or call that brings it up. The stages build on one
 * another: the room saved in the setup dialog is the one cell the board shows, and the bill is
 * opened from that cell's popup menu.
 */
#include "core/logic/Money.h"
#include "core/logic/RoomStatus.h"
#include "core/screens/DataGrid.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/RegisterScreens.h"
#include "core/screens/UFunctions.h"
#include "stock/logic/FrontDeskSetup.h"
#include "stock/screens/RegisterScreens.h"
#include "tableservice/screens/RegisterScreens.h"
#include "tableservice/screens/RoomBoard.h"
#include "tableservice/screens/TableScreens.h"
#include "tableservice/screens/UBaseOpenBill.h"
#include "tableservice/screens/UBaseRoomPos.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"

#include <QApplication>
#include <QMenu>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

using core::DataGrid;
using testsupport::press;
using testsupport::typeKeys;
using testsupport::whenModal;

namespace {

// Types into the editor a new row opened, or clicks the cell and types.
void typeIntoCell(DataGrid* grid, const QString& field, const QString& text)
{
    const QModelIndex at = grid->model()->rowIndex(grid->currentRow(), grid->logicalColumn(field));
    QVERIFY(at.isValid());
    QWidget* editor = grid->view()->indexWidget(at);
    if (!editor) {
        // The click has to land inside the viewport, so the cell is scrolled into view first. The
        // first character goes to the view, which opens the editor, and the rest goes to that
        // editor: for "A01" the view gets "A" and the editor "01".
        grid->view()->scrollTo(at);
        QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, grid->view()->visualRect(at).center());
        typeKeys(grid->view(), text.left(1));
        editor = grid->view()->indexWidget(at);
        QVERIFY(editor);
        typeKeys(editor, text.mid(1));
        return;
    }
    typeKeys(editor, text);
}

void clickTab(QDialog* d, int index)
{
    auto* bar = d->findChild<QTabWidget*>("pcMain")->findChild<QTabBar*>();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

// Looks for a matching modal dialog every 20 ms and re-arms itself until one is found or the tries
// run out, about five seconds with the default 250. The flag is written from a later timer event,
// so it must outlive the whole wait.
void closeWhenShown(const std::function<bool(QWidget*)>& is, bool* seen, int triesLeft = 250)
{
    QTimer::singleShot(20, [is, seen, triesLeft] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()); d && is(d)) {
            *seen = true;
            d->reject();
            return;
        }
        if (triesLeft > 0)
            closeWhenShown(is, seen, triesLeft - 1);
    });
}

} // namespace

class TstNewcomer : public QObject
{
    Q_OBJECT
private slots:
    void firstFloor_data() { testsupport::engineRows(); }
    void firstFloor();
};

// A new restaurant on a fresh live catalog sets up its floor and pay ways through the
// screens the menus open, and its first table opens from the board.
void TstNewcomer::firstFloor()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::ScreenEnvironment env(engine, {{"1029", "保存成功！"}, {"1030", "保存失败！"}});
    core::registerScreens();
    env.registerGridScreens();
    tableservice::registerScreens();
    stock::registerScreens();
    core::Db& db = env.db();
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_CRoom").toInt(), 0);

    bool setupSeen = false;
    whenModal([&](QDialog* d) {
        setupSeen = d->objectName() == QLatin1String("FrmBaseCRoom");
        clickTab(d, 1);
        press(d, "sbtTypeAdd");
        typeIntoCell(d->findChild<DataGrid*>("gridType"), "TName", QStringLiteral("大厅"));
        press(d, "sbtTypeSave");
        press(d, "sbtAdd");
        typeIntoCell(d->findChild<DataGrid*>("gridRoom"), "R_ID", "A01");
        press(d, "sbtSave");
    });
    core::OpenFunction(stock::kTagTableSetup);
    QVERIFY(setupSeen);
    QCOMPARE(db.scalar("SELECT iType FROM B_CRoom WHERE R_ID = 'A01'").toInt(), 1);

    whenModal([&](QDialog* d) {
        press(d, "sbtAdd");
        auto* grid = d->findChild<DataGrid*>("gridPay");
        typeIntoCell(grid, "P_ID", "05");
        typeIntoCell(grid, "PName", QStringLiteral("微信"));
        press(d, "sbtSave");
    });
    core::OpenFunction(stock::kTagPayWaySetup);
    QCOMPARE(core::Money::fromVariant(db.scalar("SELECT Rate FROM B_PayWay WHERE P_ID = '05'")), core::Money::fromInt(1));
    // The text given for message 1030 contains 失败, so a failed save in either dialog would show up
    // here.
    QVERIFY2(!env.shown().contains(QStringLiteral("失败")), qPrintable(env.shown()));

    // The board shows the table, and its popup opens it.
    std::unique_ptr<core::TFrmBase> form(core::createFunctionScreen(core::kTagTableBoard));
    auto* board = qobject_cast<tableservice::TFrmBaseRoomPos*>(form.get());
    QVERIFY(board);
    board->setRightsMask(4095);
    board->resize(1000, 700);
    board->show();
    // Lets the pending show and resize events run, so that the cell rectangle read below belongs
    // to the final layout.
    QApplication::processEvents();
    QCOMPARE(board->grdRoom->cells().size(), 1);
    QCOMPARE(board->grdRoom->cells().at(0).R_ID, QStringLiteral("A01"));
    const QPoint cell = board->grdRoom->cellRect(0).center();
    QTest::mouseClick(board->grdRoom->viewport(), Qt::LeftButton, {}, cell);
    // QTest's synthetic mouse clicks produce no context-menu event, so one is sent directly, with
    // the same point in viewport and in global coordinates.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, cell, board->grdRoom->viewport()->mapToGlobal(cell));
    QApplication::sendEvent(board->grdRoom->viewport(), &menuEvent);
    QMenu* popup = board->tablePopupMenu();
    QVERIFY(popup->isVisible());
    bool openingSeen = false, billSeen = false;
    whenModal([&](QDialog* d) {
        openingSeen = qobject_cast<tableservice::TFrmBaseOpenBill*>(d) != nullptr;
        d->findChild<QSpinBox*>("edtMNum")->setValue(4);
        // Armed before btnOK is pressed, because the next dialog comes up as a result of that
        // press. The predicate passes over the opening dialog, which is itself still modal at this
        // moment.
        closeWhenShown([](QWidget* w) { return qobject_cast<tableservice::TFrmBaseOpenBill*>(w) == nullptr; }, &billSeen);
        press(d, "btnOK");
    });
    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(board->pmOpen).center());
    QTRY_VERIFY(openingSeen);
    QTRY_COMPARE(db.scalar("SELECT COUNT(*) FROM XFMaster WHERE R_ID = 'A01' AND MNum = 4").toInt(), 1);
    QCOMPARE(db.scalar("SELECT iType FROM B_CRoom WHERE R_ID = 'A01'").toInt(), int(core::RoomOpened));
}

QTEST_MAIN(TstNewcomer)
#include "tst_newcomer.moc"
