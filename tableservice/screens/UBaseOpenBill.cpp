/*
 * Keeps the bill being opened in one draft, m_draft, and moves it between the database routines
 * and the widgets. setVisit must run first: it fills the choice lists, loads the draft for the
 * visit and shows it. The buttons then change either the widgets or the draft. Those that redraw
 * the whole form copy the typed text into the draft beforehand, because showDraft overwrites every
 * header field. btnOKClick reads the fields a last time, saves the draft and closes the form,
 * leaving a bill number for the caller only in the single or shared case.
 */
#include "tableservice/screens/UBaseOpenBill.h"

#include "tableservice/screens/RowsGrid.h"
#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/screens/GolPub.h"
#include "core/screens/ShowMessage.h"
#include "tableservice/logic/TableRoutines.h"
#include "tableservice/screens/UBaseSelRoom.h"
#include "tableservice/screens/USelBillRemark.h"
#include "tableservice/screens/USelRoomNum.h"
#include "tableservice/screens/USoftKeypad.h"
#include "ui_UBaseOpenBill.h"

#include <QAction>
#include <QHeaderView>
#include <QShortcut>

namespace tableservice {

namespace {

// Selects the entry whose stored data equals key. findData returns -1 for a key that is not in the
// list, and the box then shows entry 0, which setVisit fills with a blank text and key 0. With
// keys 0, 7 and 9 in the box, 9 selects index 2 and 5 selects index 0.
void selectKey(QComboBox* box, qint64 key)
{
    const int i = box->findData(key);
    box->setCurrentIndex(i >= 0 ? i : 0);
}


} // namespace

TFrmBaseOpenBill::TFrmBaseOpenBill(QWidget* parent, const OpenBillVariant& variant)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseOpenBill>()), m_variant(variant)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseOpenBill"));
    for (core::DataGrid* g : {ui->grdRoom, ui->grdOrder})
        g->view()->horizontalHeader()->setStretchLastSection(true);
    // The action belongs to the grid, but it is also a public member, so showRooms can enable or
    // disable it whenever the draft changes.
    actDeleteRoom = new QAction(QStringLiteral("删除房台号"), ui->grdRoom);
    actDeleteRoom->setObjectName(QStringLiteral("actDeleteRoom"));
    ui->grdRoom->addAction(actDeleteRoom);

    connect(ui->btnOK, &QPushButton::clicked, this, &TFrmBaseOpenBill::btnOKClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &TFrmBaseOpenBill::btnCloseClick);
    connect(ui->btnSName, &QPushButton::clicked, this, &TFrmBaseOpenBill::btnSNameClick);
    connect(ui->btnClient, &QPushButton::clicked, this, &TFrmBaseOpenBill::btnClientClick);
    connect(ui->btnMember, &QPushButton::clicked, this, &TFrmBaseOpenBill::btnMemberClick);
    connect(ui->btnRemark, &QPushButton::clicked, this, &TFrmBaseOpenBill::btnRemarkClick);
    connect(ui->btnAddRoom, &QPushButton::clicked, this, &TFrmBaseOpenBill::btnAddRoomClick);
    connect(ui->btnMultiSeat, &QPushButton::clicked, this, &TFrmBaseOpenBill::btnMultiSeatClick);
    connect(actDeleteRoom, &QAction::triggered, this, &TFrmBaseOpenBill::actDeleteRoomClick);
    // The shortcut belongs to the form and not to the button, so F4 would still fire after
    // setVisit has hidden btnOK. The visibility test keeps the key and the button in step.
    new QShortcut(QKeySequence(Qt::Key_F4), this, [this] {
        if (ui->btnOK->isVisible())
            btnOKClick();
    });
}

// Defined here and not in the header, because unique_ptr needs the complete Ui class to delete it
// and the header only forward-declares that class.
TFrmBaseOpenBill::~TFrmBaseOpenBill() = default;

// Combines the program-wide options and the current operator with the variant given to the
// constructor. It is built anew for the load and again for the save, so each uses the settings in
// force at that moment.
OpenBillOptions TFrmBaseOpenBill::options() const
{
    const core::TZuzOvoPublic& pub = core::golPub();
    OpenBillOptions o;
    o.ReCardNo = pub.option.ReCardNo;
    o.TCWay = pub.option.TCWay;
    o.disFAAut_ID = pub.option.disFAAut_ID;
    o.XFAut_ID = pub.option.XFAut_ID;
    o.operatorName = pub.currentOperator.UName;
    o.numbering.U_ID = pub.currentOperator.U_ID.toInt();
    o.numbering.site = m_variant.numberSite;
    o.recalc = core::RecalcOptions::from(pub.option);
    o.recalcCopy = m_variant.recalcCopy;
    o.rooms = m_variant.rooms;
    o.program = m_variant.program;
    return o;
}

// Prepares the form for one visit. The order matters: both combo boxes are filled before
// showDraft, since selectKey can only find keys that are already listed.
void TFrmBaseOpenBill::setVisit(const TableVisit& visit)
{
    m_visit = visit;
    core::guarded([&] {
        core::Db& db = core::golPub().db();
        for (core::DataGrid* g : {ui->grdRoom, ui->grdOrder})
            g->applyGridOptions(core::golPub().option);
        // The blank first entry carries key 0, meaning no choice. Clearing beforehand keeps a
        // second setVisit from listing the types twice. A type without an XWay text is listed
        // under its X_ID, so no entry looks like the blank one merely because its name is empty.
        ui->cbxB_XF->clear();
        ui->cbxB_XF->addItem(QString(), qint64(0));
        for (const core::Row& r : loadConsumptionTypes(db)) {
            const QString name = r.text(QStringLiteral("XWay"));
            ui->cbxB_XF->addItem(name.isEmpty() ? r.text(QStringLiteral("X_ID")) : name, r.integer(QStringLiteral("Aut_ID")));
        }
        ui->cbxEmployee->clear();
        ui->cbxEmployee->addItem(QString(), qint64(0));
        for (const core::Row& r : loadActiveEmployees(db))
            ui->cbxEmployee->addItem(r.text(QStringLiteral("E_Name")), r.integer(QStringLiteral("Aut_ID")));
        m_draft = loadOpenBill(db, visit.R_ID, visit.BNo, visit.shared, visit.mode, options());
        // On a shared table the banquet and reservation parts are switched off, so no further
        // tables can be added from here and m_draft.rooms stays as loaded.
        if (visit.shared) {
            setWindowTitle(windowTitle() + QStringLiteral("--【搭台开卡】"));
            ui->gbRoom->setEnabled(false);
            ui->btnAddRoom->setEnabled(false);
            ui->gbOrder->setEnabled(false);
        }
        // Without a table there is nothing to save, yet the form still shows what was loaded.
        // Hiding the button also disables F4, and btnOKClick tests tableFound once more for direct
        // calls of the slot.
        if (!m_draft.tableFound) {
            core::ShowMsg(QStringLiteral("1057"), false, m_variant.program);
            ui->btnOK->hide();
        }
        showDraft();
    });
}

// Writes the whole draft into the widgets and discards whatever was typed since the last
// readFields. Callers that run after the operator may have typed must call readFields first.
void TFrmBaseOpenBill::showDraft()
{
    const BillHeader& b = m_draft.bill;
    ui->lblBNo->setText(b.BNo);
    ui->lblX_Date->setText(b.X_Date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    ui->edtR_ID->setText(m_visit.R_ID);
    ui->edtX_ID->setText(b.X_ID);
    ui->edtMNum->setValue(b.MNum);
    ui->edtC_Name->setText(b.C_Name);
    ui->edtV_ID->setText(b.V_ID);
    ui->edtRemark->setText(b.Remark);
    selectKey(ui->cbxB_XF, b.B_XFAut_ID);
    selectKey(ui->cbxEmployee, b.tcB_EmployeeAut_ID);
    showRooms();
    QList<QVariantList> orders;
    for (const core::Row& o : m_draft.reservations)
        orders << QVariantList{o.text(QStringLiteral("CName")),
                               o.dateTime(QStringLiteral("DDate")).toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                               o.money(QStringLiteral("DPay")).toString(2)};
    showTitledRows(ui->grdOrder, {QStringLiteral("CName"), QStringLiteral("DDate"), QStringLiteral("DPay")},
             {QStringLiteral("客人"), QStringLiteral("到达时间"), QStringLiteral("订金")}, orders);
}

// Redraws only the banquet grid, so typed header fields survive. Rows are put in the order of
// m_draft.rooms, which lets actDeleteRoomClick use the grid row as a list index.
void TFrmBaseOpenBill::showRooms()
{
    QList<QVariantList> rooms;
    for (const BanquetTable& t : m_draft.rooms)
        rooms << QVariantList{t.R_ID, t.TName, t.R_Name};
    showTitledRows(ui->grdRoom, {QStringLiteral("R_ID"), QStringLiteral("TName"), QStringLiteral("R_Name")},
             {QStringLiteral("房台号"), QStringLiteral("类型"), QStringLiteral("名称")}, rooms);
    // Aut_ID 0 marks a bill that has not been saved yet; for a saved one the popup entry is greyed
    // out.
    actDeleteRoom->setEnabled(m_draft.bill.Aut_ID == 0);
}

// The counterpart of showDraft for the fields that can be edited. Codes and names are trimmed,
// while the remark is kept exactly as typed. The blank combo entries come back as key 0. The bill
// number, the opening time and the table code are shown but not read back.
void TFrmBaseOpenBill::readFields()
{
    BillHeader& b = m_draft.bill;
    b.X_ID = ui->edtX_ID->text().trimmed();
    b.MNum = ui->edtMNum->value();
    b.C_Name = ui->edtC_Name->text().trimmed();
    b.V_ID = ui->edtV_ID->text().trimmed();
    b.Remark = ui->edtRemark->text();
    b.B_XFAut_ID = ui->cbxB_XF->currentData().toLongLong();
    b.tcB_EmployeeAut_ID = ui->cbxEmployee->currentData().toLongLong();
}

void TFrmBaseOpenBill::btnOKClick()
{
    if (!m_draft.tableFound)
        return;
    readFields();
    // Set when the form has to close: after a successful save, or when another workstation was
    // faster. Any other exception leaves it false, so unless guardedSave reports Failed the form
    // stays open with the input intact.
    bool finished = false;
    const core::SaveOutcome saved = core::guardedSave([&] {
        try {
            // The result number is set only for a new bill without banquet tables. With three
            // tables in m_draft.rooms, or when an existing bill is edited, resultBillNo() stays
            // empty although the save succeeded.
            const OpenBillResult r = saveOpenBill(core::golPub().db(), m_draft, options());
            // The board goes on to the bill only of a single or shared table.
            if (m_draft.bill.Aut_ID == 0 && m_draft.rooms.isEmpty())
                m_resultBNo = r.BNo;
            finished = true;
        } catch (const core::ConflictError&) {
            // Rethrown so that guardedSave still handles the conflict; the flag is set first
            // because nothing after the throw runs in this block.
            finished = true;   // nothing was written; the board shows who has the table
            throw;
        }
    }, m_variant.program, core::SaveNotice::FailedOnly);
    // A database failure closes the form too: nothing was kept, the board is redrawn.
    if (finished || saved == core::SaveOutcome::Failed)
        accept();
}

void TFrmBaseOpenBill::btnCloseClick()
{
    reject();
}

// An empty result leaves the guest name already typed untouched.
void TFrmBaseOpenBill::btnSNameClick()
{
    core::guarded([&] {
        const QString name = SelectSurname(core::golPub().db(), m_variant.surnames, this);
        if (!name.isEmpty())
            ui->edtC_Name->setText(name);
    });
}

// Shared by the customer and member buttons, which differ only in cardMode. A key of -1 ends the
// call before the draft or any widget is changed.
void TFrmBaseOpenBill::chooseClient(bool cardMode)
{
    core::guarded([&] {
        QString code, name;
        const qint64 key = SelectClient(cardMode ? 1 : 0, code, name, this);
        if (key == -1)
            return;
        // Has to precede applyClient and showDraft: the first works on the draft's header and the
        // second overwrites the widgets, so a guest count typed a moment ago would otherwise be
        // lost.
        readFields();
        applyClient(core::golPub().db(), m_draft.bill, key, cardMode);
        // A group's contact person is the guest; the group is the customer.
        if (!name.isEmpty())
            m_draft.bill.C_Name = name;
        showDraft();
    });
}

void TFrmBaseOpenBill::btnClientClick()
{
    chooseClient(false);
}

void TFrmBaseOpenBill::btnMemberClick()
{
    chooseClient(true);
}

// The picker starts with the present remark, so its result replaces the text rather than being
// added to it. Leaving without confirming keeps the old remark.
void TFrmBaseOpenBill::btnRemarkClick()
{
    core::guarded([&] {
        TFrmSelBillRemark picker(core::golPub().db(), this);
        picker.box()->setText(ui->edtRemark->text());
        picker.exec();
        if (picker.confirmed())
            ui->edtRemark->setText(picker.remark());
    });
}

// Confirming with no table chosen counts as a cancel. The visit's own table code is passed to the
// chooser along with the order hour from the options.
void TFrmBaseOpenBill::btnAddRoomClick()
{
    core::guarded([&] {
        core::Db& db = core::golPub().db();
        TFrmBaseSelRoom chooser(db, m_visit.R_ID, {}, core::golPub().option.orderHour, this);
        chooser.exec();
        if (!chooser.confirmed() || chooser.chosenCodes().isEmpty())
            return;
        // The draft handed to addBanquetTables then carries the header as typed, not as last
        // loaded.
        readFields();
        addBanquetTables(db, m_draft, chooser.chosenCodes());
        showRooms();
    });
}

// Changes only the draft's table rows and redraws only their grid, so the typed header can stay in
// the widgets until the save.
void TFrmBaseOpenBill::btnMultiSeatClick()
{
    core::guarded([&] {
        TFrmSelRoomNum count(this, m_variant.program);
        count.exec();
        if (!count.confirmed())
            return;
        setSeatRows(m_draft, count.count());
        showRooms();
    });
}

void TFrmBaseOpenBill::actDeleteRoomClick()
{
    const int row = ui->grdRoom->currentRow();
    // Repeats the test behind the greyed-out action, since the slot is public, and also refuses a
    // missing selection (row -1) and a table row that already has a key. With rows 0 to 2,
    // deleting row 1 moves the last table to row 1, and the redraw brings the grid back in line
    // with the list.
    if (m_draft.bill.Aut_ID != 0 || row < 0 || row >= m_draft.rooms.size() || m_draft.rooms[row].Aut_ID != 0)
        return;
    m_draft.rooms.removeAt(row);
    showRooms();
}

} // namespace tableservice
