/*
 * Composes a notice to the kitchen about one bill and sends it when asked. setVisit loads the bill
 * into m_bill and fills the fields; m_listed then collects the chosen lines by key, with the type
 * and note they are to carry. The handlers that change the list or an item note alter m_listed and
 * call showLists, which splits the bill's lines between the two grids. The loaded lines themselves
 * stay unchanged, and btnSendClick passes bill key, bill note and list on in a single call.
 */
#include "tableservice/screens/UBaseGHChuBu.h"

#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "tableservice/screens/UBaseMMemo.h"
#include "tableservice/screens/UBaseXFPos.h"
#include "tableservice/screens/USelBillRemark.h"
#include "ui_UBaseGHChuBu.h"

#include <QSqlRecord>

namespace tableservice {

TFrmBaseGHChuBu::TFrmBaseGHChuBu(QWidget* parent) : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseGHChuBu>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseGHChuBu"));
    connect(ui->btnAdd, &QPushButton::clicked, this, &TFrmBaseGHChuBu::btnAddClick);
    connect(ui->btnDelete, &QPushButton::clicked, this, &TFrmBaseGHChuBu::btnDeleteClick);
    connect(ui->btnNewBillNote, &QPushButton::clicked, this, &TFrmBaseGHChuBu::btnNewBillNoteClick);
    connect(ui->btnClearBillNote, &QPushButton::clicked, this, &TFrmBaseGHChuBu::btnClearBillNoteClick);
    connect(ui->btnNewItemNote, &QPushButton::clicked, this, &TFrmBaseGHChuBu::btnNewItemNoteClick);
    connect(ui->btnClearItemNote, &QPushButton::clicked, this, &TFrmBaseGHChuBu::btnClearItemNoteClick);
    connect(ui->btnSend, &QPushButton::clicked, this, &TFrmBaseGHChuBu::btnSendClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Activating a row reaches the handler even while the button is disabled, which is why
    // btnAddClick and btnDeleteClick test the button's state themselves.
    connect(ui->grdDetail, &core::DataGrid::rowActivated, this, &TFrmBaseGHChuBu::btnAddClick);
    connect(ui->grdNotice, &core::DataGrid::rowActivated, this, &TFrmBaseGHChuBu::btnDeleteClick);
}

TFrmBaseGHChuBu::~TFrmBaseGHChuBu() = default;

void TFrmBaseGHChuBu::setVisit(const TableVisit& visit)
{
    m_visit = visit;
    core::guarded([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        ui->grdDetail->applyGridOptions(pub.option);
        ui->grdNotice->applyGridOptions(pub.option);
        m_bill = LoadNoticeBill(pub.db(), visit.BNo);
        // A bill that was not found counts as not open, just like a finished one. Disabling these
        // controls is also what keeps btnAddClick from using an empty m_bill.
        const bool open = m_bill && !m_bill->master.flag(QStringLiteral("isFinish"));
        for (QWidget* w : std::initializer_list<QWidget*>{ui->btnAdd, ui->btnDelete, ui->btnNewBillNote, ui->btnClearBillNote,
                                                         ui->btnNewItemNote, ui->btnClearItemNote, ui->btnSend,
                                                         ui->edtMRemark})
            w->setEnabled(open);
        // Without a bill the table code still comes from the visit, and the other fields stay
        // empty.
        ui->edtR_ID->setText(m_bill ? m_bill->master.text(QStringLiteral("R_ID")) : visit.R_ID);
        ui->edtX_ID->setText(m_bill ? m_bill->master.text(QStringLiteral("X_ID")) : QString());
        ui->edtRemark->setText(m_bill ? m_bill->master.text(QStringLiteral("Remark")) : QString());
        ui->edtMRemark->setText(m_bill ? m_bill->master.text(QStringLiteral("MRemark")) : QString());
        showLists();
    });
}

QString TFrmBaseGHChuBu::billNote() const
{
    // A note of nothing but spaces is sent as an empty one.
    return ui->edtMRemark->text().trimmed();
}

int TFrmBaseGHChuBu::listedIndex(qint64 lineId) const
{
    for (int i = 0; i < m_listed.size(); ++i)
        if (m_listed.at(i).Aut_ID == lineId)
            return i;
    return -1;
}

int TFrmBaseGHChuBu::currentListed() const
{
    if (ui->grdNotice->currentRow() < 0)
        return -1;
    return listedIndex(ui->grdNotice->currentValue(QStringLiteral("Aut_ID")).toLongLong());
}

// The bill's lines less the listed ones, and the listed ones with the notes given here, both
// in the bill's order: the list is a set of line keys, compared here, never pasted into SQL.
void TFrmBaseGHChuBu::showLists()
{
    core::Rows rest, listed;
    if (m_bill) {
        for (const core::Row& l : std::as_const(m_bill->lines)) {
            const int at = listedIndex(l.integer(QStringLiteral("Aut_ID")));
            if (at < 0) {
                rest.append(l);
                continue;
            }
            // A listed line shows the type and note it will be sent with.
            QSqlRecord rec = l.record();
            // The changes go into a copy of the record. A line taken off the list therefore
            // reappears above with the bill's own type and note.
            rec.setValue(QStringLiteral("TypeName"), m_listed.at(at).TypeName);
            rec.setValue(QStringLiteral("Remark"), m_listed.at(at).Remark);
            listed.append(core::Row(rec));
        }
    }
    showBillLines(ui->grdDetail, rest);
    showBillLines(ui->grdNotice, listed);
}

void TFrmBaseGHChuBu::btnAddClick()
{
    core::guarded([&] {
        if (!ui->btnAdd->isEnabled() || ui->grdDetail->currentRow() < 0)
            return;
        const qint64 key = ui->grdDetail->currentValue(QStringLiteral("Aut_ID")).toLongLong();
        for (const core::Row& l : std::as_const(m_bill->lines))
            if (l.integer(QStringLiteral("Aut_ID")) == key && listedIndex(key) < 0) {
                const QString type = l.text(QStringLiteral("TypeName"));
                const QString note = l.text(QStringLiteral("Remark"));
                // A line without a type is treated as ordered. The note fills two fields; edits on
                // this screen change just Remark, so the other keeps the note the line started
                // with.
                m_listed.append({key, type.isEmpty() ? kLineOrdered : type, note, note});
            }
        showLists();
    });
}

void TFrmBaseGHChuBu::btnDeleteClick()
{
    core::guarded([&] {
        if (!ui->btnDelete->isEnabled())
            return;
        const int at = currentListed();
        if (at < 0)
            return;
        m_listed.removeAt(at);
        showLists();
    });
}

void TFrmBaseGHChuBu::btnNewBillNoteClick()
{
    core::guarded([&] {
        TFrmSelBillRemark picker(core::golPub().db(), this);
        picker.exec();
        // Leaving the picker without confirming keeps the present bill note, typed text included.
        if (picker.confirmed())
            ui->edtMRemark->setText(picker.remark());
    });
}

void TFrmBaseGHChuBu::btnClearBillNoteClick()
{
    ui->edtMRemark->clear();
}

void TFrmBaseGHChuBu::btnNewItemNoteClick()
{
    core::guarded([&] {
        const int at = currentListed();
        if (at < 0)
            return;
        // The reference stays good while the picker is open, since nothing adds to or removes from
        // m_listed before the note is stored.
        NoticeLine& n = m_listed[at];
        // The dish key is held by the bill's line and not by the list entry, so it is looked up by
        // Aut_ID; it stays 0 if no line matches.
        qint64 dish = 0;
        for (const core::Row& l : std::as_const(m_bill->lines))
            if (l.integer(QStringLiteral("Aut_ID")) == n.Aut_ID)
                dish = l.integer(QStringLiteral("B_ChuPinAut_ID"));
        TFrmBaseMMemo picker(core::golPub().db(), dish, n.TypeName, this);
        picker.exec();
        if (!picker.confirmed())
            return;
        // Checked before the note is stored, so an error thrown for the line type leaves the old
        // note in place.
        checkNoticeLineType(n.TypeName, picker.lineType());
        n.Remark = picker.notes();
        showLists();
    });
}

void TFrmBaseGHChuBu::btnClearItemNoteClick()
{
    const int at = currentListed();
    if (at < 0)
        return;
    m_listed[at].Remark.clear();
    showLists();
}

void TFrmBaseGHChuBu::btnSendClick()
{
    core::guarded([&] {
        if (!m_bill)
            return;
        core::TZuzOvoPublic& pub = core::golPub();
        sendKitchenNotice(pub.db(), m_bill->billKey(), billNote(), m_listed, pub.currentOperator.UName);
        // Reached when sending threw nothing; otherwise the screen stays open with list and notes
        // kept for another try.
        accept();
    });
}

} // namespace tableservice
