/*
 * Lets an operator look up a member by card number, change that member's points by hand and see
 * the member's earlier changes. The find and the save both end in showCustomers, which stores the
 * rows in m_customers. The save acts on those stored rows and not on the text in the find box, so
 * a find has to come first.
 */
#include "stock/screens/UBaseVIPRecordUse.h"

#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/Rights.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/ShowMessage.h"
#include "stock/logic/MemberPoints.h"
#include "stock/logic/Recharge.h"
#include "stock/screens/MemberFields.h"
#include "tableservice/screens/RowsGrid.h"
#include "ui_UBaseVIPRecordUse.h"

#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>

namespace stock {

namespace {

const QList<tableservice::GridField> kHistoryFields{
    {"XYNo", "编号"},
    {"XYDate", "时间", core::ColumnFormat::Date},
    {"UseRecord", "积分数量", core::ColumnFormat::Quantity},
    {"XYContent", "积分说明"},
    {"Operator", "操作员"},
};

} // namespace

TFrmBaseVIPRecordUse::TFrmBaseVIPRecordUse(QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseVIPRecordUse>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseVIPRecordUse"));
    setFunctionTag(kTagPointsHandling);
    edtFindCard = ui->edtFindCard;
    btnFind = ui->btnFind;
    edtPoints = ui->edtPoints;
    edtReason = ui->edtReason;
    grdHistory = ui->grdHistory;
    btnSave = ui->btnSave;
    btnClose = ui->btnClose;
    connect(btnFind, &QPushButton::clicked, this, &TFrmBaseVIPRecordUse::btnFindClick);
    connect(edtFindCard, &QLineEdit::returnPressed, this, &TFrmBaseVIPRecordUse::btnFindClick);
    connect(btnSave, &QPushButton::clicked, this, &TFrmBaseVIPRecordUse::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmBaseVIPRecordUse::~TFrmBaseVIPRecordUse() = default;

void TFrmBaseVIPRecordUse::FormShow()
{
    showCustomers({});
}

// The history follows the first row, even when several members match, whereas btnSaveClick acts on
// a single match only. With no rows the history is emptied without asking the database.
void TFrmBaseVIPRecordUse::showCustomers(const core::Rows& rows)
{
    m_customers = rows;
    showMemberFields(this, rows);
    const core::Rows history =
        rows.isEmpty() ? core::Rows{} : pointsHistory(core::golPub().db(), rows.first().integer(QStringLiteral("Aut_ID")));
    tableservice::showRows(grdHistory, history, kHistoryFields);
}

void TFrmBaseVIPRecordUse::btnFindClick()
{
    core::guarded([&] {
        const QString text = edtFindCard->text().trimmed();
        if (text.isEmpty()) {
            core::ShowMsg(1188);
            return;
        }
        showCustomers(rechargeMembersByNumber(core::golPub().db(), text));
    });
}

void TFrmBaseVIPRecordUse::btnSaveClick()
{
    core::guarded([&] {
        // A change goes to exactly one member, so none or several found end the save before any
        // right is checked or anything is written.
        if (m_customers.size() != 1)
            return;
        core::CheckRight(core::kRightSave, rightsMask(), true);
        core::Db& db = core::golPub().db();
        const qint64 key = m_customers.first().integer(QStringLiteral("Aut_ID"));
        try {
            changeMemberPoints(db, key, edtPoints->text(), edtReason->text(), core::golPub().currentOperator.UName,
                               db.serverNow());
        } catch (const core::DbError&) {
            // The boxes are cleared only further down, so after a database error the typed points
            // and reason are still there for another try. Exceptions of other types pass on to
            // core::guarded.
            core::ShowMsg(1030);
            return;
        }
        core::ShowMsg(1029);
        edtPoints->setText(QStringLiteral("0"));
        edtReason->clear();
        // The stored row is out of date after the change, so it is read again by key. If the
        // member is gone by then, the list becomes empty and another save does nothing until the
        // next find.
        const auto again = rechargeMemberRow(db, key);
        showCustomers(again ? core::Rows{*again} : core::Rows{});
    });
}

} // namespace stock
