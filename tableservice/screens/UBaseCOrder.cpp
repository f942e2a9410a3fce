/*
 * Edits one reservation through a working copy, m_draft. List changes go straight into the draft
 * and raise m_listsChanged, while header values stay in the widgets until readHeader collects
 * them. showDraft puts the draft on screen and records in m_shown the header it reads back, which
 * unsaved later compares with the fields. Loading, new, save and cancel clear m_listsChanged and
 * then call showDraft, so that both halves of the unsaved test start afresh. Handlers that use the
 * database run inside core::guarded, so a return in them leaves only the lambda.
 */
#include "tableservice/screens/UBaseCOrder.h"

#include "tableservice/screens/RowsGrid.h"
#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/logic/Rights.h"
#include "core/screens/GolPub.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/UPrintDesign.h"
#include "tableservice/logic/ReservationPrint.h"
#include "tableservice/screens/UBaseSelChuPin.h"
#include "tableservice/screens/UBaseSelRoom.h"
#include "tableservice/screens/UBaseSelServerMan.h"
#include "tableservice/screens/USoftKeypad.h"
#include "ui_UBaseCOrder.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

namespace tableservice {

namespace {

// Model column names of the three lists. showLists must fill its rows in the same order, and the
// dataChanged handler finds a guest's cells by the names in kManFields.
const QStringList kRoomFields{QStringLiteral("R_ID"), QStringLiteral("R_Name")};
const QStringList kMenuFields{QStringLiteral("C_ID"),   QStringLiteral("C_Name"), QStringLiteral("Unit"),
                              QStringLiteral("SPrice"), QStringLiteral("Amount"), QStringLiteral("Total")};
const QStringList kManFields{QStringLiteral("BName"), QStringLiteral("Remark")};


// Qt::ActionsContextMenu builds the popup from the actions attached to the grid, so popupItem only
// has to add one and no menu object is needed.
void prepare(core::DataGrid* grid)
{
    grid->view()->horizontalHeader()->setStretchLastSection(true);
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
}

// The grid is the action's parent and so owns it. The caller keeps the pointer to connect the
// action and to switch it off for a read-only reservation.
QAction* popupItem(core::DataGrid* grid, const char* name)
{
    auto* a = new QAction(QStringLiteral("删除"), grid);
    a->setObjectName(QString::fromLatin1(name));
    grid->addAction(a);
    return a;
}

} // namespace

TFrmBaseCOrder::TFrmBaseCOrder(QWidget* parent) : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseCOrder>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseCOrder"));
    setFunctionTag(kTagReservation);
    for (core::DataGrid* g : {ui->grdRoom, ui->grdMenu, ui->grdMan})
        prepare(g);
    // Invitees are typed in cell by cell, so selection goes by cell here.
    ui->grdMan->view()->setSelectionBehavior(QAbstractItemView::SelectItems);
    actDelRoom = popupItem(ui->grdRoom, "actDelRoom");
    actDelMenu = popupItem(ui->grdMenu, "actDelMenu");
    actDelMan = popupItem(ui->grdMan, "actDelMan");

    m_meals = new QMenu(this);
    m_meals->setObjectName(QStringLiteral("pmMeal"));
    // The lambda keeps its own copy of the name, because the loop's reference is gone by the time
    // a menu item is chosen. The period is applied to the arrival now in the field, not to the one
    // in the draft.
    for (const QString& name : reservationMealPeriods())
        connect(m_meals->addAction(name), &QAction::triggered, this, [this, name] {
            ui->dtDDate->setDateTime(mealPeriodArrival(ui->dtDDate->dateTime(), name));
        });
    ui->btnMeal->setMenu(m_meals);

    connect(ui->btnNew, &QPushButton::clicked, this, &TFrmBaseCOrder::btnNewClick);
    connect(ui->btnSave, &QPushButton::clicked, this, &TFrmBaseCOrder::btnSaveClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TFrmBaseCOrder::btnCancelClick);
    connect(ui->btnDelete, &QPushButton::clicked, this, &TFrmBaseCOrder::btnDeleteClick);
    connect(ui->btnRoom, &QPushButton::clicked, this, &TFrmBaseCOrder::btnRoomClick);
    connect(ui->btnDish, &QPushButton::clicked, this, &TFrmBaseCOrder::btnDishClick);
    connect(ui->btnPrint, &QPushButton::clicked, this, &TFrmBaseCOrder::btnPrintClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &TFrmBaseCOrder::reject);
    connect(ui->btnSName, &QPushButton::clicked, this, &TFrmBaseCOrder::btnSNameClick);
    connect(ui->btnClient, &QPushButton::clicked, this, &TFrmBaseCOrder::btnClientClick);
    connect(ui->btnServer, &QPushButton::clicked, this, &TFrmBaseCOrder::btnServerClick);
    connect(ui->btnManAdd, &QPushButton::clicked, this, &TFrmBaseCOrder::btnManAddClick);
    connect(ui->btnManDel, &QPushButton::clicked, this, &TFrmBaseCOrder::btnManDelClick);
    connect(actDelRoom, &QAction::triggered, this, &TFrmBaseCOrder::actDelRoomClick);
    connect(actDelMenu, &QAction::triggered, this, &TFrmBaseCOrder::actDelMenuClick);
    connect(actDelMan, &QAction::triggered, this, &TFrmBaseCOrder::actDelManClick);
    // Writes typed cells back to the draft: model row n is m_draft.guests[n]. An edit in row 1
    // arrives with from and to both on row 1 and copies that one guest. The size test keeps a row
    // beyond the list from being indexed. m_filling is set while showLists fills the grid; without
    // that test a refill would itself count as a change by the operator.
    connect(ui->grdMan->model(), &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        if (m_filling)
            return;
        core::GridModel* m = ui->grdMan->model();
        for (int row = from.row(); row <= to.row() && row < m_draft.guests.size(); ++row) {
            ReservationGuest& g = m_draft.guests[row];
            g.BName = m->value(row, QStringLiteral("BName")).toString();
            g.Remark = m->value(row, QStringLiteral("Remark")).toString();
        }
        m_listsChanged = true;
    });
}

// Defined here because the header only declares Ui::TFrmBaseCOrder, and unique_ptr needs the
// complete type to delete it.
TFrmBaseCOrder::~TFrmBaseCOrder() = default;

// Built anew on each call, so the operator and the rights mask are those of the moment, not those
// at construction.
ReservationContext TFrmBaseCOrder::context() const
{
    const core::TZuzOvoPublic& pub = core::golPub();
    return reservationContextOf(pub.currentOperator, pub.programKind(), rightsMask());
}

// A number that finds nothing gives a warning and then goes on like an empty number, with a new
// reservation. m_draft is replaced only after the database calls have returned, so an exception in
// them leaves the draft that was there.
void TFrmBaseCOrder::setVisit(const TableVisit& visit)
{
    core::guarded([&] {
        core::Db& db = core::golPub().db();
        std::optional<ReservationDraft> stored;
        if (!visit.reservationNo.isEmpty())
            stored = loadReservation(db, visit.reservationNo);
        if (!visit.reservationNo.isEmpty() && !stored)
            core::showWarning(QStringLiteral("没有找到预订单 %1。").arg(visit.reservationNo));
        m_draft = stored ? *stored : newReservation(db, context(), db.serverNow());
        m_loaded = m_draft;
        m_listsChanged = false;
        showDraft();
    });
}

// Brings the whole form into line with m_draft and is meant for a draft that has just been
// replaced. It overwrites the header fields, so handlers that change only a list call showLists
// instead and keep the header text typed so far.
void TFrmBaseCOrder::showDraft()
{
    m_filling = true;
    const ReservationHeader& h = m_draft.order;
    ui->edtCNo->setText(h.CNo);
    ui->edtODate->setText(h.ODate.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    ui->edtOperator->setText(h.operatorName);
    ui->edtC_ID->setText(h.C_ID);
    ui->edtCName->setText(h.CName);
    ui->edtTel->setText(h.Tel);
    ui->edtMNum->setValue(h.MNum);
    ui->edtRNum->setValue(h.RNum);
    // findText gives -1 for a type the box does not offer; the first entry is shown then.
    const int type = ui->cbxCType->findText(h.CType);
    ui->cbxCType->setCurrentIndex(type >= 0 ? type : 0);
    ui->edtDPay->setText(h.DPay.toString(2));
    ui->dtDDate->setDateTime(h.DDate);
    ui->edtE_ID->setText(h.E_ID);
    ui->edtE_Name->setText(h.E_Name);
    ui->edtRemark->setText(h.Remark);
    ui->chkPayGath->setChecked(h.isPayGath);
    m_filling = false;
    // The comparison copy is read back from the widgets, not taken from m_draft.order, because the
    // widgets may alter a value: text is trimmed and an unknown type becomes the first entry.
    // Compared with the draft itself, such a reservation would count as changed before anyone
    // touched it.
    m_shown = readHeader();

    ui->lblBadge->setText(m_draft.finished() ? QStringLiteral("完成") : m_draft.voided() ? QStringLiteral("作废") : QString());
    // The room and dish grids stay enabled when the reservation is read-only, so their popup
    // actions have to be switched off on their own below. New, print and close are not in the list
    // and stay usable.
    const bool editable = !m_draft.readOnly();
    for (QWidget* w : std::initializer_list<QWidget*>{ui->btnSave, ui->btnDelete, ui->btnCancel, ui->btnRoom, ui->btnDish,
                                                       ui->grdMan, ui->btnManAdd, ui->btnManDel, ui->gbHeader})
        w->setEnabled(editable);
    for (QAction* a : {actDelRoom, actDelMenu, actDelMan})
        a->setEnabled(editable);
    showLists();
}

// Refills the three grids from the draft and leaves the header alone. Rows go in list order, which
// the delete handlers rely on when they use the grid's current row as an index into the draft. The
// flag covers the refill so that the dataChanged handler does not take it for typing.
void TFrmBaseCOrder::showLists()
{
    m_filling = true;
    QList<QVariantList> rooms, dishes, guests;
    for (const ReservationTable& t : std::as_const(m_draft.tables))
        rooms << QVariantList{t.R_ID, t.R_Name};
    for (const ReservationDish& d : std::as_const(m_draft.dishes))
        dishes << QVariantList{d.text("C_ID"), d.text("C_Name"), d.text("Unit"), d.money("SPrice").toString(2),
                               d.money("Amount").toString(), d.money("Total").toString(2)};
    for (const ReservationGuest& g : std::as_const(m_draft.guests))
        guests << QVariantList{g.BName, g.Remark};
    showTitledRows(ui->grdRoom, kRoomFields, {QStringLiteral("房台号"), QStringLiteral("房台名称")}, rooms);
    showTitledRows(ui->grdMenu, kMenuFields,
             {QStringLiteral("编号"), QStringLiteral("出品名称"), QStringLiteral("单位"), QStringLiteral("价格"),
              QStringLiteral("数量"), QStringLiteral("金额")},
             dishes);
    showTitledRows(ui->grdMan, kManFields, {QStringLiteral("姓名"), QStringLiteral("备注")}, guests, !m_draft.readOnly());
    m_filling = false;
}

// Starts from m_draft.order so that values without an input here, such as CNo, CAut_ID and
// B_EmployeeAut_ID, are carried along. It changes nothing and does not throw over the deposit, so
// unsaved can call it while a field is half typed.
ReservationHeader TFrmBaseCOrder::readHeader() const
{
    ReservationHeader h = m_draft.order;
    h.C_ID = ui->edtC_ID->text().trimmed();
    h.CName = ui->edtCName->text().trimmed();
    h.Tel = ui->edtTel->text().trimmed();
    h.MNum = ui->edtMNum->value();
    h.RNum = ui->edtRNum->value();
    h.CType = ui->cbxCType->currentText();
    core::Money deposit;
    // Text that is not an amount leaves the draft's deposit in place; readFields is the one that
    // refuses it.
    if (core::Money::tryParse(ui->edtDPay->text().trimmed(), &deposit))
        h.DPay = deposit;
    h.DDate = ui->dtDDate->dateTime();
    h.E_ID = ui->edtE_ID->text();
    h.E_Name = ui->edtE_Name->text();
    h.Remark = ui->edtRemark->text();
    h.isPayGath = ui->chkPayGath->isChecked();
    return h;
}

// The strict counterpart of readHeader, used before saving. An empty deposit is accepted and
// leaves the default amount; text that does not parse or a negative amount throws. Both checks
// come before the first assignment, so a refusal leaves m_draft unchanged.
void TFrmBaseCOrder::readFields()
{
    const QString typed = ui->edtDPay->text().trimmed();
    core::Money deposit;
    if (!typed.isEmpty() && !core::Money::tryParse(typed, &deposit))
        throw core::UserError(QStringLiteral("订金“%1”不是一个金额。").arg(typed));
    if (deposit.isNegative())
        throw core::UserError(QStringLiteral("订金不能小于0。"));
    m_draft.order = readHeader();
    // Set again because readHeader may have kept the draft's earlier deposit. With 200 in the
    // draft and the field emptied, the default amount is to be stored and not the 200.
    m_draft.order.DPay = deposit;
}

// A read-only reservation never counts as unsaved, so closing it or starting a new one asks
// nothing.
bool TFrmBaseCOrder::unsaved() const
{
    return !m_draft.readOnly() && (m_listsChanged || !(readHeader() == m_shown));
}

// The focus normally sits on a widget inside the grid, such as its view or a cell editor, so the
// grid's descendants count as well as the grid itself.
bool TFrmBaseCOrder::listHasFocus() const
{
    const QWidget* f = focusWidget();
    for (const QWidget* grid : {static_cast<QWidget*>(ui->grdRoom), static_cast<QWidget*>(ui->grdMenu),
                                static_cast<QWidget*>(ui->grdMan)})
        if (f && (f == grid || grid->isAncestorOf(f)))
            return true;
    return false;
}

void TFrmBaseCOrder::keyPressEvent(QKeyEvent* e)
{
    // While a list has the focus the function keys are the list's.
    if (!listHasFocus()) {
        // The handlers are called directly, which bypasses the buttons' disabled state, so it is
        // tested here. Without the test F4 would save a reservation that showDraft has locked.
        switch (e->key()) {
        case Qt::Key_F2: btnNewClick(); return;
        case Qt::Key_F4: if (ui->btnSave->isEnabled()) btnSaveClick(); return;
        case Qt::Key_F5: if (ui->btnCancel->isEnabled()) btnCancelClick(); return;
        case Qt::Key_F8: if (ui->btnDelete->isEnabled()) btnDeleteClick(); return;
        default: break;
        }
    }
    core::TFrmBase::keyPressEvent(e);
}

void TFrmBaseCOrder::btnNewClick()
{
    core::guarded([&] {
        // The result of CheckRight is not used, so a missing right can stop the handler only by an
        // exception. It comes first, so that nobody is asked about dropping changes for an action
        // they may not perform.
        core::CheckRight(core::kRightAdd, rightsMask(), true);
        if (unsaved() && !core::ShowMsg(QStringLiteral("1120"), true))
            return;
        core::Db& db = core::golPub().db();
        m_draft = newReservation(db, context(), db.serverNow());
        m_loaded = m_draft;
        m_listsChanged = false;
        showDraft();
    });
}

void TFrmBaseCOrder::btnSaveClick()
{
    core::guarded([&] {
        // Throws on a bad deposit before the save begins.
        readFields();
        core::Db& db = core::golPub().db();
        // A failure keeps nothing; the form still holds everything the operator entered.
        const core::SaveOutcome saved = core::guardedSave([&] {
            // m_draft takes the result only if saveReservation returns; an exception leaves the
            // draft as readFields built it. m_loaded is set in the same step, so it matches what
            // was stored.
            m_draft = saveReservation(db, m_draft, context(), db.serverNow());
            m_loaded = m_draft;
        });
        if (saved != core::SaveOutcome::Saved)
            return;
        m_listsChanged = false;
        // Shows the draft that came back from the save and takes a new m_shown, without which
        // unsaved would go on comparing with the header from before.
        showDraft();
    });
}

void TFrmBaseCOrder::btnCancelClick()
{
    core::guarded([&] {
        core::Db& db = core::golPub().db();
        // A new reservation has no stored row to read, so it returns to the copy kept in m_loaded.
        // Any other is read again by its number and so also picks up what has been stored for it
        // since.
        if (m_draft.isNew()) {
            m_draft = m_loaded;
        } else if (const auto stored = loadReservation(db, m_draft.order.CNo)) {
            m_draft = *stored;
        }
        m_listsChanged = false;
        showDraft();
    });
}

void TFrmBaseCOrder::btnDeleteClick()
{
    core::guarded([&] {
        core::CheckRight(core::kRightDelete, rightsMask(), true);
        // A new draft has nothing stored to delete, so it ends here without the question.
        if (m_draft.isNew() || !core::ShowMsg(QStringLiteral("1031"), true))
            return;
        // A UserError passes on to core::guarded, while a database failure is answered here with
        // message 1032. In both cases accept is not reached and the form stays open with its
        // contents.
        try {
            deleteReservation(core::golPub().db(), m_draft.order.Aut_ID, context());
        } catch (const core::UserError&) {
            throw;
        } catch (const core::DbError&) {
            core::ShowMsg(QStringLiteral("1032"));
            return;
        }
        // Clears both halves of the unsaved test, so the deleted reservation no longer counts as
        // having changes to lose.
        m_listsChanged = false;
        m_shown = readHeader();
        accept();
    });
}

void TFrmBaseCOrder::btnRoomClick()
{
    core::guarded([&] {
        core::CheckRight(core::kRightAdd, rightsMask(), true);
        core::Db& db = core::golPub().db();
        // The arrival comes from the field, so a time typed but not yet saved is the one the
        // chooser works with.
        TFrmBaseSelRoom chooser(db, QString(), ui->dtDDate->dateTime(), core::golPub().option.orderHour, this);
        chooser.presetCount(ui->edtRNum->value());
        chooser.exec();
        if (!chooser.confirmed() || chooser.chosenCodes().isEmpty())
            return;
        const qsizetype before = m_draft.tables.size();
        addReservationTables(db, m_draft, chooser.chosenCodes());
        // The flag goes up only if the list grew: 2 tables before and 2 after leave it as it was.
        // The first operand keeps a change made earlier.
        m_listsChanged = m_listsChanged || m_draft.tables.size() != before;
        showLists();
    });
}

void TFrmBaseCOrder::btnDishClick()
{
    core::guarded([&] {
        core::CheckRight(core::kRightAdd, rightsMask(), true);
        // The tag, rights and reservation numbers have to be set before exec, which returns only
        // when the ordering screen closes. The table count is that of the draft, including tables
        // not yet saved.
        TFrmBaseSelChuPin ordering(this);
        ordering.setFunctionTag(kTagOrderDishes);
        ordering.setRightsMask(rightsMask());
        ordering.setReservation(int(m_draft.tables.size()), ui->edtRNum->value());
        ordering.exec();
        // Leaving without saving, or with nothing collected, changes neither the dishes nor the
        // flag. order() is tested before it is followed, since it may be null.
        if (!ordering.saved() || !ordering.order() || ordering.order()->collected().isEmpty())
            return;
        addReservationDishes(m_draft, ordering.order()->collected());
        m_listsChanged = true;
        showLists();
    });
}

// Hands over only the key of the reservation, so edits still pending in the form are not passed to
// the printout.
core::PrintData TFrmBaseCOrder::printData() const
{
    return reservationPrintData(core::golPub().db(), m_draft.order.Aut_ID);
}

void TFrmBaseCOrder::btnPrintClick()
{
    core::guarded([&] {
        core::CheckRight(core::kRightPrint, rightsMask(), true);
        core::OpenPrintDesign(kTagReservation, rightsMask(), this, core::MaskKind::Operator, printData());
    });
}

void TFrmBaseCOrder::btnSNameClick()
{
    core::guarded([&] {
        const QString name = SelectSurname(core::golPub().db(), SurnameVariant::BackOffice, this);
        if (!name.isEmpty())
            ui->edtCName->setText(name);
    });
}

// The client is applied to a copy of the header, so a failure on the way leaves form and draft as
// they were. The two keys have no field and go into m_draft.order, from where readHeader carries
// them along; name and phone go into their fields. The key -1 means no choice was made.
void TFrmBaseCOrder::btnClientClick()
{
    core::guarded([&] {
        QString code, name;
        const qint64 key = SelectClient(0, code, name, this);
        if (key == -1)
            return;
        ReservationHeader h = readHeader();
        applyReservationClient(core::golPub().db(), h, key);
        m_draft.order.CAut_ID = h.CAut_ID;
        m_draft.order.B_EmployeeAut_ID = h.B_EmployeeAut_ID;
        ui->edtCName->setText(h.CName);
        ui->edtTel->setText(h.Tel);
    });
}

// Fills only the two fields; the draft receives them through readHeader at the next save.
// employee() is read only after a confirmed choice.
void TFrmBaseCOrder::btnServerClick()
{
    core::guarded([&] {
        TFrmBaseSelServerMan picker(core::golPub().db(), this);
        picker.exec();
        if (!picker.confirmed())
            return;
        ui->edtE_ID->setText(picker.employee()->text(QStringLiteral("E_ID")));
        ui->edtE_Name->setText(picker.employee()->text(QStringLiteral("E_Name")));
    });
}

// The blank guest is added to the draft before the grid is refilled, so the new row already has an
// entry for the dataChanged handler to write to. The last row's first column, BName, then becomes
// current, ready for typing.
void TFrmBaseCOrder::btnManAddClick()
{
    m_draft.guests.append(ReservationGuest{});
    m_listsChanged = true;
    showLists();
    ui->grdMan->view()->setCurrentIndex(ui->grdMan->model()->index(ui->grdMan->model()->rowCount() - 1, 0));
    ui->grdMan->view()->setFocus();
}

void TFrmBaseCOrder::btnManDelClick()
{
    actDelManClick();
}

// Takes the row off the draft only; the stored reservation changes with the next save. The range
// test covers an empty grid and one with no current row.
void TFrmBaseCOrder::actDelRoomClick()
{
    core::guarded([&] {
        core::CheckRight(core::kRightDelete, rightsMask(), true);
        const int row = ui->grdRoom->currentRow();
        if (row < 0 || row >= m_draft.tables.size())
            return;
        removeReservationTable(m_draft, row);
        m_listsChanged = true;
        showLists();
    });
}

void TFrmBaseCOrder::actDelMenuClick()
{
    core::guarded([&] {
        core::CheckRight(core::kRightDelete, rightsMask(), true);
        const int row = ui->grdMenu->currentRow();
        if (row < 0 || row >= m_draft.dishes.size())
            return;
        removeReservationDish(m_draft, row);
        m_listsChanged = true;
        showLists();
    });
}

void TFrmBaseCOrder::actDelManClick()
{
    core::guarded([&] {
        core::CheckRight(core::kRightDelete, rightsMask(), true);
        const int row = ui->grdMan->currentRow();
        if (row < 0 || row >= m_draft.guests.size())
            return;
        m_draft.guests.removeAt(row);
        m_listsChanged = true;
        showLists();
    });
}

// QDialog sends Escape and the window's close button here as well, so the question about unsaved
// changes covers every such way out. accept, used after a delete, does not pass through it.
void TFrmBaseCOrder::reject()
{
    if (unsaved() && !core::ShowMsg(QStringLiteral("1120"), true))
        return;
    core::TFrmBase::reject();
}

} // namespace tableservice
