/*
 * Shows a member's card number, balance and stored-value journal next to a read-only copy of the
 * recharge rules, and starts the PIN change. Swipe and number search both end in showMembers,
 * which replaces m_members and refreshes the labels, the journal grid and the PIN button together.
 * The PIN change takes its member from m_members and, when it succeeds, reads that member again by
 * key. The rules are loaded once, on the first show.
 */
#include "stock/screens/UBaseVIPMoneyFind.h"

#include "core/logic/Guard.h"
#include "core/logic/Rights.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/GridServices.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/UBaseVIPSK.h"
#include "core/screens/UFunctions.h"
#include "stock/logic/Clients.h"
#include "stock/logic/Recharge.h"
#include "stock/screens/MemberFields.h"
#include "stock/screens/UBaseVIPEditPWD.h"
#include "tableservice/screens/RowsGrid.h"
#include "ui_UBaseVIPMoneyFind.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace stock {

namespace {

using tableservice::GridField;

// Index of the journal's tab in pgcMain; the export button shows only there, so this must follow
// the order of the tabs.
constexpr int kHistoryPage = 2;
constexpr int kExcelExport = 5;

// FormShow builds each rule's values as a plain list without names, in this same order; a column
// moved or added here has to be moved or added there too.
const QList<GridField> kRuleFields{
    {"CLName", "优惠说明"},
    {"CMoney", "充值金额", core::ColumnFormat::Money},
    {"SMoney", "优惠金额", core::ColumnFormat::Money},
    {"Remark", "备注"},
};

const QList<GridField> kHistoryFields{
    {"M_ID", "单号"},
    {"MDate", "时间", core::ColumnFormat::DateTime},
    {"CZTT", "说明"},
    {"CMoney", "金额", core::ColumnFormat::Money, core::FooterKind::Sum},
    {"Operator", "操作人"},
    {"XFID", "消费单号"},
    {"Remark", "备注"},
};

} // namespace

TFrmBaseVIPMoneyFind::TFrmBaseVIPMoneyFind(QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseVIPMoneyFind>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseVIPMoneyFind"));
    setFunctionTag(kTagVIPQuery);
    lblCardNo = ui->lblCardNo;
    pgcMain = ui->pgcMain;
    btnReadCard = ui->btnReadCard;
    btnEditPWD = ui->btnEditPWD;
    pnlFind = ui->pnlFind;
    edtFindCard = ui->edtFindCard;
    btnFind = ui->btnFind;
    edtCardBalance = ui->edtCardBalance;
    grdRules = ui->grdRules;
    grdHistory = ui->grdHistory;
    btnExport = ui->btnExport;
    btnClose = ui->btnClose;
    // Both buttons start hidden: no member is loaded yet, and the page handler below runs only
    // when the tab changes.
    btnEditPWD->setVisible(false);
    btnExport->setVisible(false);

    connect(btnReadCard, &QPushButton::clicked, this, &TFrmBaseVIPMoneyFind::btnReadCardClick);
    connect(btnFind, &QPushButton::clicked, this, &TFrmBaseVIPMoneyFind::btnFindClick);
    connect(edtFindCard, &QLineEdit::returnPressed, this, &TFrmBaseVIPMoneyFind::btnFindClick);
    connect(btnEditPWD, &QPushButton::clicked, this, &TFrmBaseVIPMoneyFind::btnEditPWDClick);
    connect(btnExport, &QPushButton::clicked, this, &TFrmBaseVIPMoneyFind::btnExportClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(pgcMain, &QTabWidget::currentChanged, this, [this](int page) { btnExport->setVisible(page == kHistoryPage); });
}

TFrmBaseVIPMoneyFind::~TFrmBaseVIPMoneyFind() = default;

void TFrmBaseVIPMoneyFind::FormShow()
{
    // The flag is set before the loading, so a second show neither reloads the rules nor clears
    // the member on the screen, even if the first load failed.
    if (m_opened)
        return;
    m_opened = true;
    core::guarded([&] {
        core::Db& db = core::golPub().db();
        pnlFind->setVisible(!loadVIPSettings(db).isFindCard);
        QList<QVariantList> rules;
        for (const RechargeRule& r : loadRechargeRules(db))
            rules.append({r.CLName, QVariant::fromValue(r.CMoney), QVariant::fromValue(r.SMoney), r.Remark});
        tableservice::showValues(grdRules, rules, kRuleFields);
        showMembers({});
    });
}

// Card number, balance and journal come from the first row, even when several members were found.
// An empty list clears them all, which is how FormShow starts the screen.
void TFrmBaseVIPMoneyFind::showMembers(const core::Rows& rows)
{
    m_members = rows;
    showMemberFields(this, rows);
    const QString card = rows.isEmpty() ? QString() : rows.first().text(QStringLiteral("C_ID"));
    lblCardNo->setText(card);
    edtCardBalance->setText(rows.isEmpty() ? QString() : rows.first().money(QStringLiteral("YMoney")).toString(2));
    // Without a member the journal is not queried; the empty history then clears the rows of the
    // member shown before.
    const StoredValueHistory history =
        rows.isEmpty() ? StoredValueHistory{} : storedValueHistory(core::golPub().db(), card);
    tableservice::showRows(grdHistory, history.rows, kHistoryFields);
    // With several rows it would be unclear whose PIN is meant, so the button needs exactly one.
    btnEditPWD->setVisible(rows.size() == 1);
}

// Reads the member again by Aut_ID rather than by the typed number, so the same member comes back.
// If the row is gone, the screen is cleared.
void TFrmBaseVIPMoneyFind::reloadMember()
{
    if (m_members.size() != 1)
        return;
    const auto again = rechargeMemberRow(core::golPub().db(), m_members.first().integer(QStringLiteral("Aut_ID")));
    showMembers(again ? core::Rows{*again} : core::Rows{});
}

void TFrmBaseVIPMoneyFind::btnReadCardClick()
{
    core::guarded([&] {
        QString text;
        core::SwipeVIPCard(core::golPub(), core::frameDataModule(), true, false, false, text, this);
        if (text.isEmpty())
            return;
        showMembers(rechargeMembersByCardText(core::golPub().db(), text));
    });
}

void TFrmBaseVIPMoneyFind::btnFindClick()
{
    core::guarded([&] {
        const QString text = edtFindCard->text().trimmed();
        if (text.isEmpty()) {
            core::ShowMsg(1188);
            return;
        }
        showMembers(rechargeMembersByNumber(core::golPub().db(), text));
    });
}

void TFrmBaseVIPMoneyFind::btnEditPWDClick()
{
    // The slot is public and can be called while the button is hidden, so the count is checked
    // again before first() is used.
    if (m_members.size() != 1)
        return;
    // False covers a cancelled dialog as well as a failed write, and the screen then stays as it
    // is. The dialog function guards its own work; the reread needs a guard of its own.
    if (changeMemberPinWithDialog(core::golPub().db(), m_members.first().integer(QStringLiteral("Aut_ID")), this))
        core::guarded([&] { reloadMember(); });
}

void TFrmBaseVIPMoneyFind::btnExportClick()
{
    core::guarded([&] {
        core::CheckRight(core::kRightExport, rightsMask(), true);
        core::ExportGrid(grdHistory, kExcelExport);
    });
}

} // namespace stock
