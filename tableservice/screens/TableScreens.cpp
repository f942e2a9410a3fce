/*
 * Opens table service screens modally by function tag and brings their results back to the caller.
 * The Open routines settle the operator's rights first, pack their arguments into a TableVisit and
 * go through runVisitScreen; the move routine uses the same inner function but reads the resulting
 * table instead of the bill. The remaining routines pick a customer, check a card number and fill
 * a menu, using the program's shared database.
 */
#include "tableservice/screens/TableScreens.h"

#include "core/logic/Rights.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/GolPub.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/UBase.h"
#include "core/screens/UFunctions.h"
#include "tableservice/screens/UBaseSelClient.h"

#include <QAction>
#include <QMenu>
#include <memory>

namespace tableservice {

namespace {

// The operator's mask for a tag; 0 (no browse right) refuses with message 1064.
int admittedMask(int tag)
{
    // Refusal is an exception, so a caller's next lines, which build the visit and open the
    // screen, do not run without rights.
    core::TZuzOvoPublic& pub = core::golPub();
    const int mask = core::GetRight(pub.db(), core::rightsContextOf(pub), tag);
    if (mask == 0)
        throw core::UserError::numbered(QStringLiteral("1064"), pub.programKind());
    return mask;
}

} // namespace

namespace {

struct VisitResult
{
    bool opened = false;
    QString billNo;
    QString table;
};

VisitResult execVisitScreen(int tag, int mask, const TableVisit& visit, QWidget* parent)
{
    // The form is owned here and lives until the function returns, which lets the results be read
    // after it has closed.
    std::unique_ptr<core::TFrmBase> form(core::createFunctionScreen(tag));
    if (!form)
        return {};
    // Setting a parent together with flags replaces the window flags, so the old ones are passed
    // on; Qt::Dialog keeps the form a window of its own instead of a child drawn inside the
    // parent.
    if (parent)
        form->setParent(parent, form->windowFlags() | Qt::Dialog);
    // If closing deleted the form, reading the results and the owning pointer's own delete would
    // both touch a destroyed object.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->setFunctionTag(tag);
    form->setRightsMask(mask);
    // A screen without this interface still opens, but gets no visit and leaves both results
    // empty.
    auto* screen = dynamic_cast<TableVisitScreen*>(form.get());
    if (screen)
        screen->setVisit(visit);
    form->exec();
    VisitResult r;
    r.opened = true;
    if (screen) {
        r.billNo = screen->resultBillNo();
        r.table = screen->resultTable();
    }
    return r;
}

} // namespace

QString runVisitScreen(int tag, int mask, const TableVisit& visit, QWidget* parent)
{
    const VisitResult r = execVisitScreen(tag, mask, visit, parent);
    // Given bill "A1", a screen that ends on "A2" answers "A2"; one that reports nothing, or was
    // not registered, answers "A1".
    return r.billNo.isEmpty() ? visit.BNo : r.billNo;
}

bool runMoveScreen(int tag, int mask, QString& R_ID, const QString& BNo, QWidget* parent)
{
    TableVisit v;
    v.R_ID = R_ID;
    v.BNo = BNo;
    const VisitResult r = execVisitScreen(tag, mask, v, parent);
    // R_ID is left untouched when nothing moved, so the caller's table stays right.
    if (r.table.isEmpty())
        return false;
    R_ID = r.table;
    return true;
}

QString OpenTableInfo(const QString& R_ID, const QString& BNo, bool shared, int mode, QWidget* parent)
{
    const int mask = admittedMask(kTagOpenTable);
    TableVisit v;
    v.R_ID = R_ID;
    v.BNo = BNo;
    v.shared = shared;
    v.mode = mode;
    return runVisitScreen(kTagOpenTable, mask, v, parent);
}

void OpenRoomBill(const QString& R_ID, const QString& BNo, bool subBill, QWidget* parent)
{
    const int mask = admittedMask(kTagTableBill);
    TableVisit v;
    v.R_ID = R_ID;
    v.BNo = BNo;
    v.subBill = subBill;
    runVisitScreen(kTagTableBill, mask, v, parent);
}

void OpenReservation(const QString& reservationNo, int mask, QWidget* parent)
{
    // A mask of 0 means that the caller has not looked up the rights, so the lookup is made here
    // and may throw.
    if (mask == 0)
        mask = admittedMask(kTagReservation);
    TableVisit v;
    v.reservationNo = reservationNo;
    runVisitScreen(kTagReservation, mask, v, parent);
}

qint64 SelectClient(int page, QString& code, QString& name, QWidget* parent)
{
    // A page outside 0 to 2 is brought to the nearest one: 5 opens page 2.
    TFrmBaseSelClient picker(core::golPub().db(), ClientPage(qBound(0, page, 2)), parent);
    picker.exec();
    const ChosenClient c = picker.chosen();
    // `code` and `name` keep the caller's values when nothing is chosen.
    if (!c.chosen())
        return -1;
    code = c.code;
    name = c.name;
    return c.key;
}

bool TableCardExists(const QString& cardNo)
{
    // The two-argument call is the overload that takes the database, not this function again.
    if (!TableCardExists(core::golPub().db(), cardNo))
        return false;
    core::ShowMsg(QStringLiteral("1095"));
    return true;
}

// Items are added to what the menu already holds, so filling the same menu twice repeats them.
void FillShiftMenu(QMenu* menu, const std::function<void(qint64 key)>& chosen)
{
    if (!menu)
        return;
    for (const MealPeriodRow& p : loadMealPeriods(core::golPub().db())) {
        QAction* a = menu->addAction(p.name);
        a->setData(p.key);
        const qint64 key = p.key;
        // The callback and the key are copied into the handler because both outlive this call
        // there; with the menu as context, the connection ends with the menu.
        QObject::connect(a, &QAction::triggered, menu, [chosen, key] {
            if (chosen)
                chosen(key);
        });
    }
}

} // namespace tableservice
