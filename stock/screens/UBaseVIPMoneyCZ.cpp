/*
 * Recharges a member's stored value and edits the bonus rules and two card settings. A swipe or a
 * typed number yields member rows, which showMembers keeps in m_members for the recharge, the
 * receipt and the designer. The recharge goes on only when exactly one member is held, then reads
 * that member again and prints if the setting says so. m_rules mirrors the rules grid by row
 * position, and m_settings holds the settings last read or saved; both are filled on the first
 * show and replaced only after a successful save.
 */
#include "stock/screens/UBaseVIPMoneyCZ.h"

#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/PrintData.h"
#include "core/logic/PrintTemplates.h"
#include "core/logic/Prompter.h"
#include "core/logic/Rights.h"
#include "core/screens/GolPub.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/UBaseVIPSK.h"
#include "core/screens/UPrintDesign.h"
#include "core/screens/UReportDesign.h"
#include "core/screens/UFunctions.h"
#include "stock/screens/MemberFields.h"
#include "ui_UBaseVIPMoneyCZ.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

namespace stock {

using core::Money;

namespace {

// The settings pages of the lower tabs, on which "保存设置" shows.
constexpr int kPrintPage = 1;
constexpr int kDevicePage = 2;

} // namespace

TFrmBaseVIPMoneyCZ::TFrmBaseVIPMoneyCZ(QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseVIPMoneyCZ>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseVIPMoneyCZ"));
    setFunctionTag(kTagVIPRecharge);
    pgcTop = ui->pgcTop;
    pgcBottom = ui->pgcBottom;
    btnReadCard = ui->btnReadCard;
    pnlFind = ui->pnlFind;
    edtFindCard = ui->edtFindCard;
    btnFind = ui->btnFind;
    edtBalance = ui->edtBalance;
    grdRules = ui->grdRules;
    btnRuleAdd = ui->btnRuleAdd;
    btnRuleCancel = ui->btnRuleCancel;
    btnRuleSave = ui->btnRuleSave;
    btnRuleDelete = ui->btnRuleDelete;
    edtAmount = ui->edtAmount;
    edtNote = ui->edtNote;
    btnRecharge = ui->btnRecharge;
    btnDesign = ui->btnDesign;
    chkPrint = ui->chkPrint;
    cbCarType = ui->cbCarType;
    btnSaveSettings = ui->btnSaveSettings;
    btnClose = ui->btnClose;
    cbCarType->addItems({QStringLiteral("磁卡"), QStringLiteral("IC卡")});
    grdRules->setColumnCount(4);
    grdRules->setHorizontalHeaderLabels(
        {QStringLiteral("优惠说明"), QStringLiteral("充值金额"), QStringLiteral("优惠金额"), QStringLiteral("备注")});
    grdRules->horizontalHeader()->setStretchLastSection(true);
    // The currentChanged handler below runs only when the page changes, so the button's first
    // state has to be set here.
    btnSaveSettings->setVisible(false);

    connect(btnReadCard, &QPushButton::clicked, this, &TFrmBaseVIPMoneyCZ::btnReadCardClick);
    connect(btnFind, &QPushButton::clicked, this, &TFrmBaseVIPMoneyCZ::btnFindClick);
    connect(edtFindCard, &QLineEdit::returnPressed, this, &TFrmBaseVIPMoneyCZ::btnFindClick);
    connect(btnRecharge, &QPushButton::clicked, this, &TFrmBaseVIPMoneyCZ::btnRechargeClick);
    connect(btnSaveSettings, &QPushButton::clicked, this, &TFrmBaseVIPMoneyCZ::btnSaveSettingsClick);
    connect(btnDesign, &QPushButton::clicked, this, &TFrmBaseVIPMoneyCZ::btnDesignClick);
    connect(btnRuleAdd, &QPushButton::clicked, this, &TFrmBaseVIPMoneyCZ::btnRuleAddClick);
    connect(btnRuleCancel, &QPushButton::clicked, this, &TFrmBaseVIPMoneyCZ::btnRuleCancelClick);
    connect(btnRuleSave, &QPushButton::clicked, this, &TFrmBaseVIPMoneyCZ::btnRuleSaveClick);
    connect(btnRuleDelete, &QPushButton::clicked, this, &TFrmBaseVIPMoneyCZ::btnRuleDeleteClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(pgcBottom, &QTabWidget::currentChanged, this,
            [this](int page) { btnSaveSettings->setVisible(page == kPrintPage || page == kDevicePage); });
}

TFrmBaseVIPMoneyCZ::~TFrmBaseVIPMoneyCZ() = default;

void TFrmBaseVIPMoneyCZ::FormShow()
{
    // Later shows keep what is on the screen. The flag is set before the loading starts, so a load
    // that fails is not tried again on the next show.
    if (m_opened)
        return;
    m_opened = true;
    core::guarded([&] {
        core::Db& db = core::golPub().db();
        m_settings = loadVIPSettings(db);
        pnlFind->setVisible(!m_settings.isFindCard);
        chkPrint->setChecked(m_settings.isPrint);
        // findText gives -1 for a text that is not in the list; the box then keeps its current
        // item.
        if (const int at = cbCarType->findText(m_settings.CarType); at >= 0)
            cbCarType->setCurrentIndex(at);
        m_rules = loadRechargeRules(db);
        showRules();
        showMembers({});
    });
}

// Search results and the reread after a recharge all pass through here, so m_members and the shown
// fields change together. No rows clears the balance; with several rows the balance is the first
// one's, though a recharge is then not possible.
void TFrmBaseVIPMoneyCZ::showMembers(const core::Rows& rows)
{
    m_members = rows;
    showMemberFields(this, rows);
    edtBalance->setText(rows.isEmpty() ? QString() : rows.first().money(QStringLiteral("YMoney")).toString(2));
}

// Rebuilds the grid from m_rules, which drops unsaved rows and edits. Afterwards grid row i stands
// for m_rules[i], and typedRules and btnRuleDeleteClick find a rule's Aut_ID by that position. The
// table owns the items given to setItem and deletes those they replace.
void TFrmBaseVIPMoneyCZ::showRules()
{
    grdRules->setRowCount(int(m_rules.size()));
    for (int i = 0; i < m_rules.size(); ++i) {
        const RechargeRule& r = m_rules[i];
        const QStringList cells{r.CLName, r.CMoney.toString(2), r.SMoney.toString(2), r.Remark};
        for (int c = 0; c < cells.size(); ++c)
            grdRules->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
}

// Reads the whole grid back into rules, or throws at the first bad amount. The throw comes before
// the caller writes anything, so one bad row holds back the save of all rows.
QList<RechargeRule> TFrmBaseVIPMoneyCZ::typedRules() const
{
    QList<RechargeRule> out;
    for (int i = 0; i < grdRules->rowCount(); ++i) {
        // A cell nobody has filled in has no item at all, so a null item is read as empty text.
        auto cell = [&](int c) { return grdRules->item(i, c) ? grdRules->item(i, c)->text().trimmed() : QString(); };
        RechargeRule r;
        // Added rows stand after the stored ones and get Aut_ID 0: with 3 rules in m_rules and 4
        // grid rows, rows 0 to 2 keep their ids and row 3 gets 0.
        r.Aut_ID = i < m_rules.size() ? m_rules[i].Aut_ID : 0;
        r.CLName = cell(0);
        Money amount, bonus;
        // An empty amount counts as 0, so a rule may leave either amount blank; text that does not
        // parse and negative amounts are refused with message 1092.
        if (!Money::tryParse(cell(1).isEmpty() ? QStringLiteral("0") : cell(1), &amount)
            || !Money::tryParse(cell(2).isEmpty() ? QStringLiteral("0") : cell(2), &bonus) || amount.isNegative()
            || bonus.isNegative())
            throw core::UserError::numbered(1092);
        r.CMoney = amount;
        r.SMoney = bonus;
        r.Remark = cell(3);
        out.append(r);
    }
    return out;
}

QString TFrmBaseVIPMoneyCZ::swipedCard()
{
    QString text;
    core::SwipeVIPCard(core::golPub(), core::frameDataModule(), true, false, false, text, this);
    return text;
}

void TFrmBaseVIPMoneyCZ::btnReadCardClick()
{
    core::guarded([&] {
        const QString text = swipedCard();
        if (text.isEmpty())
            return;
        showMembers(rechargeMembersByCardText(core::golPub().db(), text));
    });
}

void TFrmBaseVIPMoneyCZ::btnFindClick()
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

void TFrmBaseVIPMoneyCZ::btnRechargeClick()
{
    core::guarded([&] {
        core::CheckRight(core::kRightAdd, rightsMask(), true);
        rechargeAmount(edtAmount->text());   // refused before a swipe is asked
        // With this setting on, a card is swiped for every recharge, and the members found by it
        // replace whatever was shown before. A cancelled swipe ends the recharge with the old
        // display intact.
        if (m_settings.isCZCard) {
            const QString text = swipedCard();
            if (text.isEmpty())
                return;
            showMembers(rechargeMembersByCardText(core::golPub().db(), text));
        }
        // None or several members ends the recharge here without a message of its own; nothing has
        // been written yet.
        if (m_members.size() != 1)
            return;
        const qint64 key = m_members.first().integer(QStringLiteral("Aut_ID"));
        core::Db& db = core::golPub().db();
        const RechargeDone done = rechargeMember(db, key, edtAmount->text(), edtNote->text(),
                                                 core::golPub().currentOperator.UName, QDateTime::currentDateTime());
        // Reached only when rechargeMember did not throw; after a throw the typed amount and note
        // stay in their boxes.
        core::ShowMsg(1179);
        edtAmount->setText(QStringLiteral("0"));
        edtNote->clear();
        // The row is read again so that the new balance shows. This must come before printReceipt,
        // which takes the member from m_members.
        const auto again = rechargeMemberRow(db, key);
        showMembers(again ? core::Rows{*again} : core::Rows{});
        // The saved setting decides, not the check box, so a fresh tick counts only after it is
        // saved. The inner guarded keeps a printing error apart from the recharge, which is
        // already done.
        if (m_settings.isPrint)
            core::guarded([&] { printReceipt(done); });
    });
}

QString TFrmBaseVIPMoneyCZ::receiptPath() const
{
    return QDir(core::golPub().programDir).filePath(QStringLiteral("CZPrint.rmf"));
}

void TFrmBaseVIPMoneyCZ::printReceipt(const RechargeDone& done)
{
    core::TZuzOvoPublic& pub = core::golPub();
    // The reread after the recharge may have found no row, and the receipt needs the member's
    // C_ID.
    if (m_members.size() != 1)
        return;
    core::PrintData data;
    data.variables = core::reportVariables(pub.option, core::VariableSet::PrintAtOnce);
    // btnDesignClick offers the same dataset names and variable set; change them in both places,
    // or a template designed there will not find its data when printed.
    data.addDataset(QStringLiteral("RMBClient"), std::make_shared<core::RowsDataSource>(m_members));
    data.addDataset(QStringLiteral("RMBCZ"),
                    std::make_shared<core::RowsDataSource>(rechargeJournalRows(
                        pub.db(), m_members.first().text(QStringLiteral("C_ID")), done.M_ID)));
    if (!core::printTemplateFile(receiptPath(), this, data))
        core::showWarning(QStringLiteral("充值单没有打印：找不到打印格式 CZPrint.rmf"));
}

void TFrmBaseVIPMoneyCZ::btnDesignClick()
{
    core::guarded([&] {
        core::CheckRight(core::kRightEditPrint, rightsMask(), true);
        core::TZuzOvoPublic& pub = core::golPub();
        core::PrintData data;
        data.variables = core::reportVariables(pub.option, core::VariableSet::PrintAtOnce);
        data.addDataset(QStringLiteral("RMBClient"), std::make_shared<core::RowsDataSource>(m_members));
        // No recharge is at hand while designing, so sample journal rows stand in for RMBCZ. The
        // member rows are those on the screen and may be empty.
        data.addDataset(QStringLiteral("RMBCZ"), std::make_shared<core::RowsDataSource>(sampleJournalRows(pub.db())));
        core::designReport(this, receiptPath(), data);
    });
}

void TFrmBaseVIPMoneyCZ::btnSaveSettingsClick()
{
    core::guarded([&] {
        core::CheckRight(core::kRightSave, rightsMask(), true);
        VIPSettings s = loadVIPSettings(core::golPub().db());   // the other settings as they stand now
        s.isPrint = chkPrint->isChecked();
        s.CarType = cbCarType->currentText();
        try {
            saveVIPSettings(core::golPub().db(), s);
        } catch (const core::DbError&) {
            core::ShowMsg(1030);
            return;
        }
        // m_settings changes only after the write, so a failed save leaves the recharge working
        // with the earlier settings.
        m_settings = s;
        core::ShowMsg(1029);
    });
}

void TFrmBaseVIPMoneyCZ::btnRuleAddClick()
{
    // The old row count is the index of the new last row: with 3 rows, row is 3 and the count
    // becomes 4. The row exists only in the grid until the rules are saved.
    const int row = grdRules->rowCount();
    grdRules->setRowCount(row + 1);
    grdRules->setCurrentCell(row, 0);
}

void TFrmBaseVIPMoneyCZ::btnRuleCancelClick()
{
    // Goes back to the rules last loaded or saved, without reading the database.
    showRules();
}

void TFrmBaseVIPMoneyCZ::btnRuleSaveClick()
{
    core::guarded([&] {
        core::CheckRight(core::kRightSave, rightsMask(), true);
        QList<RechargeRule> rules = typedRules();
        try {
            saveRechargeRules(core::golPub().db(), rules);
        } catch (const core::DbError&) {
            core::ShowMsg(1030);
            return;
        }
        // The saved list replaces m_rules, so rows added before the save now have their place in
        // it and positions agree with the grid again.
        m_rules = rules;
        core::ShowMsg(1029);
    });
}

void TFrmBaseVIPMoneyCZ::btnRuleDeleteClick()
{
    core::guarded([&] {
        core::CheckRight(core::kRightDelete, rightsMask(), true);
        const int row = grdRules->currentRow();
        // currentRow is -1 when no cell is current.
        if (row < 0)
            return;
        if (!core::ShowMsg(1031, true))
            return;
        // A row past the end of m_rules was never saved and only leaves the grid. For a stored
        // rule the database goes first: if that delete throws, list and grid both keep the row.
        // Removing the same index from both keeps their positions in step, and edits in other rows
        // survive.
        if (row < m_rules.size()) {
            deleteRechargeRule(core::golPub().db(), m_rules[row].Aut_ID);
            m_rules.removeAt(row);
        }
        grdRules->removeRow(row);
    });
}

} // namespace stock
