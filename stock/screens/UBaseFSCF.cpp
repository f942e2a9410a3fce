/*
 * Keeps deposit accounts and the items left with them in two linked lists whose edits collect in
 * memory until they are saved. Each entry holds the record as read (seen) and as edited (now),
 * with flags for added and changed, while deleted records wait in lists of their own. A save
 * gathers these into one pending set, writes it and reads the list again. m_shown maps the rows of
 * the filtered account grid to m_accounts, and moving to another account loads its items. FormShow
 * creates the grid columns and connects the row changes before the first load.
 */
#include "stock/screens/UBaseFSCF.h"

#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/logic/Rights.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/GridServices.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/UFunctions.h"
#include "core/screens/UPrintDesign.h"
#include "stock/screens/UBaseFSCFGet.h"
#include "tableservice/screens/ReportWindow.h"
#include "tableservice/screens/RowsGrid.h"
#include "ui_UBaseFSCF.h"

#include <QAction>
#include <QEvent>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

namespace stock {

using core::ColumnFormat;
using core::FooterKind;
using tableservice::GridField;

namespace {

// Paired by position with accountValues: value 3 there is JMan and belongs to field 3 here. A
// field added to one list needs its partner at the same place in the other.
const QList<GridField>& accountFields()
{
    static const QList<GridField> f = {
        {"Aut_ID", ""},
        {"JID", "编号", ColumnFormat::Text, FooterKind::Count},
        {"JDate", "开户日期", ColumnFormat::DateTime},
        {"JMan", "客户名称"},
        {"Tel", "电话"},
        {"operator", "开户人"},
        {"JMemo", "备注"},
    };
    return f;
}

// Paired by position with itemValues in the same way, for the grid, for editItem and for the
// printed data.
const QList<GridField>& itemFields()
{
    static const QList<GridField> f = {
        {"Aut_ID", ""},
        {"CFDate", "存放时间", ColumnFormat::DateTime},
        {"JSContent", "存放内容", ColumnFormat::Text, FooterKind::Count},
        {"KDateNum", "有效天数"},
        {"COperator", "存放登记人"},
        {"Status", "状态"},
        {"QZDate", "存取时间", ColumnFormat::DateTime},
        {"QOperator", "存取登记人"},
        {"Remark", "备注"},
    };
    return f;
}

// A date that is not set becomes an empty variant, not a variant holding an invalid date.
QVariant shownDate(const QDateTime& t)
{
    return t.isValid() ? QVariant(t) : QVariant();
}

QString shownTime(const QDateTime& t)
{
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

// A zero key gives an empty value instead of 0. The field named operator is filled from opName, as
// operator is a C++ keyword and cannot name a member.
QVariantList accountValues(const DepositAccount& a)
{
    return {a.Aut_ID ? QVariant(a.Aut_ID) : QVariant(), a.JID, shownDate(a.JDate), a.JMan, a.Tel, a.opName, a.JMemo};
}

QVariantList itemValues(const DepositItem& it)
{
    return {it.Aut_ID ? QVariant(it.Aut_ID) : QVariant(), shownDate(it.CFDate), it.JSContent, it.KDateNum, it.COperator,
            it.Status, shownDate(it.QZDate), it.QOperator, it.Remark};
}

} // namespace

TFrmBaseFSCF::TFrmBaseFSCF(QWidget* parent) : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseFSCF>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseFSCF"));
    // Shortcuts to the widgets that setupUi has just made, so they can be set only after it. The
    // window owns the widgets and deletes them.
    gbFind = ui->gbFind;
    edtFindName = ui->edtFindName;
    edtFindNo = ui->edtFindNo;
    sbtFind = ui->sbtFind;
    gridMaster = ui->gridMaster;
    gridDetail = ui->gridDetail;
    pcDetail = ui->pcDetail;
    edtJID = ui->edtJID;
    edtJDate = ui->edtJDate;
    edtJMan = ui->edtJMan;
    edtTel = ui->edtTel;
    edtOperator = ui->edtOperator;
    edtJMemo = ui->edtJMemo;
    edtCFDate = ui->edtCFDate;
    edtJSContent = ui->edtJSContent;
    edtKDateNum = ui->edtKDateNum;
    edtCOperator = ui->edtCOperator;
    edtStatus = ui->edtStatus;
    edtQZDate = ui->edtQZDate;
    edtQOperator = ui->edtQOperator;
    edtRemark = ui->edtRemark;
    sbtAddM = ui->sbtAddM;
    sbtSaveM = ui->sbtSaveM;
    sbtDelM = ui->sbtDelM;
    sbtCancelM = ui->sbtCancelM;
    sbtAddD = ui->sbtAddD;
    sbtSaveD = ui->sbtSaveD;
    sbtDelD = ui->sbtDelD;
    sbtCancelD = ui->sbtCancelD;
    sbtTakeOut = ui->sbtTakeOut;
    sbtPrintDesign = ui->sbtPrintDesign;
    sbtPrint = ui->sbtPrint;
    sbtClose = ui->sbtClose;
    // Ctrl+P belongs to this window only: as a child of the main window, a window-wide
    // shortcut would print from here while a sibling screen has the focus.
    acPrint = new QAction(QStringLiteral("Ctrl+P"), this);
    acPrint->setObjectName(QStringLiteral("acPrint"));
    acPrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    acPrint->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(acPrint);
    connect(acPrint, &QAction::triggered, this, &TFrmBaseFSCF::sbtPrintClick);
    edtJMan->setMaxLength(50);
    edtTel->setMaxLength(50);
    edtJMemo->setMaxLength(255);
    edtJSContent->setMaxLength(255);

    connect(sbtFind, &QPushButton::clicked, this, &TFrmBaseFSCF::sbtFindClick);
    connect(edtFindName, &QLineEdit::returnPressed, this, &TFrmBaseFSCF::sbtFindClick);
    connect(edtFindNo, &QLineEdit::returnPressed, this, &TFrmBaseFSCF::sbtFindClick);
    connect(sbtAddM, &QPushButton::clicked, this, &TFrmBaseFSCF::sbtAddMClick);
    connect(sbtSaveM, &QPushButton::clicked, this, &TFrmBaseFSCF::sbtSaveMClick);
    connect(sbtDelM, &QPushButton::clicked, this, &TFrmBaseFSCF::sbtDelMClick);
    connect(sbtCancelM, &QPushButton::clicked, this, &TFrmBaseFSCF::sbtCancelMClick);
    connect(sbtAddD, &QPushButton::clicked, this, &TFrmBaseFSCF::sbtAddDClick);
    connect(sbtSaveD, &QPushButton::clicked, this, &TFrmBaseFSCF::sbtSaveDClick);
    connect(sbtDelD, &QPushButton::clicked, this, &TFrmBaseFSCF::sbtDelDClick);
    connect(sbtCancelD, &QPushButton::clicked, this, &TFrmBaseFSCF::sbtCancelDClick);
    connect(sbtTakeOut, &QPushButton::clicked, this, &TFrmBaseFSCF::sbtTakeOutClick);
    connect(sbtPrintDesign, &QPushButton::clicked, this, &TFrmBaseFSCF::sbtPrintDesignClick);
    connect(sbtPrint, &QPushButton::clicked, this, &TFrmBaseFSCF::sbtPrintClick);
    connect(sbtClose, &QPushButton::clicked, this, &QDialog::close);

    // textEdited reports typing but not setText, so filling the boxes does not come back as an
    // edit. The inner lambdas may hold t by reference because editAccount and editItem run them
    // before returning.
    connect(edtJMan, &QLineEdit::textEdited, this, [this](const QString& t) { editAccount([&](DepositAccount& a) { a.JMan = t; }); });
    connect(edtTel, &QLineEdit::textEdited, this, [this](const QString& t) { editAccount([&](DepositAccount& a) { a.Tel = t; }); });
    connect(edtJMemo, &QLineEdit::textEdited, this, [this](const QString& t) { editAccount([&](DepositAccount& a) { a.JMemo = t; }); });
    connect(edtJSContent, &QLineEdit::textEdited, this, [this](const QString& t) { editItem([&](DepositItem& i) { i.JSContent = t; }); });
    connect(edtCOperator, &QLineEdit::textEdited, this, [this](const QString& t) { editItem([&](DepositItem& i) { i.COperator = t; }); });
    // valueChanged also fires when the program sets the value; the m_filling test in editItem
    // keeps those calls out.
    connect(edtKDateNum, &QSpinBox::valueChanged, this, [this](int v) { editItem([&](DepositItem& i) { i.KDateNum = v; }); });

    // Before FormShow has run, the grids have no columns and no stored layout applied, so there is
    // no layout worth saving.
    connect(this, &core::TFrmBase::closed, this, [this] {
        if (!m_prepared)
            return;
        core::guarded([&] {
            core::SaveGridDict(gridMaster, masterDictName());
            core::SaveGridDict(gridDetail, detailDictName());
        });
    });
    gbFind->installEventFilter(this);
    edtFindName->installEventFilter(this);
    edtFindNo->installEventFilter(this);
}

TFrmBaseFSCF::~TFrmBaseFSCF() = default;

void TFrmBaseFSCF::showEvent(QShowEvent* e)
{
    core::TFrmBase::showEvent(e);
    tableservice::showAsReportWindow(this);
}

void TFrmBaseFSCF::FormShow()
{
    core::TFrmBase::FormShow();
    // The setup must run once only: connecting again at a later show would call accountMoved twice
    // for one move and load the items twice.
    if (m_prepared)
        return;
    m_prepared = true;
    core::guarded([&] {
        gridMaster->applyGridOptions(core::golPub().option);
        gridDetail->applyGridOptions(core::golPub().option);
        // The grids' columns exist before their stored layouts are applied.
        tableservice::showValues(gridMaster, {}, accountFields());
        tableservice::showValues(gridDetail, {}, itemFields());
        core::ApplyGridDict(gridMaster, masterDictName());
        core::ApplyGridDict(gridDetail, detailDictName());
        // Connected before the first load. showAccounts and showItems silence these signals while
        // they refill a grid and then call the handler themselves.
        connect(gridMaster->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex& now, const QModelIndex& before) {
                    if (now.row() != before.row())
                        accountMoved();
                });
        connect(gridDetail->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex& now, const QModelIndex& before) {
                    if (now.row() != before.row())
                        showItemFields();
                });
        loadAccounts(0);
    });
}

// ---------------------------------------------------------------- accounts

int TFrmBaseFSCF::currentAccountIndex() const
{
    // The grid lists only the accounts that pass the find, so its row has to go through m_shown.
    // With m_shown {0, 2, 5}, row 1 is m_accounts[2].
    const int row = gridMaster->currentRow();
    return row >= 0 && row < m_shown.size() ? m_shown[row] : -1;
}

const DepositAccount* TFrmBaseFSCF::currentAccount() const
{
    const int i = currentAccountIndex();
    // Points into m_accounts, so it must not be used after that list has been changed or loaded
    // again.
    return i < 0 ? nullptr : &m_accounts[i].now;
}

bool TFrmBaseFSCF::accountsPending() const
{
    if (!m_deletedAccounts.isEmpty())
        return true;
    for (const auto& e : m_accounts)
        if (e.added || e.changed)
            return true;
    return false;
}

// Replaces what is held with what is stored, so unsaved edits and waiting deletions are gone
// afterwards. keepAccount is the key to make current again; if it is not found, keep stays -1 and
// showAccounts takes the first row.
void TFrmBaseFSCF::loadAccounts(qint64 keepAccount)
{
    m_accounts.clear();
    m_deletedAccounts.clear();
    // Both copies start equal. seen stays as read, so that a save can pass the old state along
    // with the new one.
    for (const DepositAccount& a : loadDepositAccounts(core::golPub().db()))
        m_accounts.append({a, a, false, false});
    int keep = -1;
    for (int i = 0; i < m_accounts.size(); ++i)
        if (m_accounts[i].seen.Aut_ID == keepAccount)
            keep = i;
    showAccounts(keep);
}

void TFrmBaseFSCF::showAccounts(int selectIndex)
{
    // The find filters the accounts loaded, as they are edited, by plain text.
    const QString name = edtFindName->text(), number = edtFindNo->text();
    m_shown.clear();
    // An added account is listed whatever the find says; otherwise one without a name yet could
    // vanish before it is filled in.
    for (int i = 0; i < m_accounts.size(); ++i)
        if (m_accounts[i].added || depositAccountMatches(m_accounts[i].now, name, number))
            m_shown << i;
    QList<QVariantList> values;
    for (int i : std::as_const(m_shown))
        values << accountValues(m_accounts[i].now);
    {
        // Without this, the refill could trigger accountMoved for passing rows and load their
        // items. It is called once afterwards instead, which also covers the case that the row
        // number stays the same but another account now stands there.
        const QSignalBlocker quiet(gridMaster->view()->selectionModel());
        tableservice::showValues(gridMaster, values, accountFields());
        // selectIndex counts in m_accounts, not in grid rows. With m_shown {1, 4}, index 4 gives
        // row 1, while index 3 is filtered out, gives -1 and falls back to row 0.
        int row = m_shown.indexOf(selectIndex);
        if (row < 0 && !m_shown.isEmpty())
            row = 0;
        if (row >= 0)
            gridMaster->view()->setCurrentIndex(gridMaster->model()->index(row, gridMaster->logicalColumn(QStringLiteral("JID"))));
    }
    accountMoved();
}

void TFrmBaseFSCF::accountMoved()
{
    showAccountFields();
    // No item carries over from one account to another, so no key is kept and the first item
    // becomes current.
    loadItems(0);
}

void TFrmBaseFSCF::showAccountFields()
{
    m_filling = true;
    const DepositAccount* a = currentAccount();
    // Without a current account the boxes are filled from this empty record and the editable ones
    // disabled, so nothing of the former account stays on screen.
    const DepositAccount none;
    const DepositAccount& shown = a ? *a : none;
    edtJID->setText(shown.JID);
    edtJDate->setText(shownTime(shown.JDate));
    edtJMan->setText(shown.JMan);
    edtTel->setText(shown.Tel);
    edtOperator->setText(shown.opName);
    edtJMemo->setText(shown.JMemo);
    for (QLineEdit* e : {edtJMan, edtTel, edtJMemo})
        e->setEnabled(a != nullptr);
    m_filling = false;
}

// Applies typed text to the current account in memory and copies it to the grid row. The find does
// not run again, so an account whose name stops matching stays listed while it is being typed.
void TFrmBaseFSCF::editAccount(const std::function<void(DepositAccount&)>& change)
{
    const int i = currentAccountIndex();
    if (m_filling || i < 0)
        return;
    auto& e = m_accounts[i];
    change(e.now);
    // An added account stays merely added, as there is no stored record that it could be a change
    // to.
    e.changed = !e.added;
    const int row = gridMaster->currentRow();
    const QVariantList v = accountValues(e.now);
    const QList<GridField>& f = accountFields();
    // Written by field name, so the position of a column in the grid does not matter.
    for (int c = 0; c < f.size(); ++c)
        gridMaster->model()->setValue(row, QString::fromLatin1(f[c].field), v[c]);
}

void TFrmBaseFSCF::sbtFindClick()
{
    // The index is taken while the old m_shown still holds, so the current account stays current
    // if it passes the new find.
    core::guarded([&] { showAccounts(currentAccountIndex()); });
}

void TFrmBaseFSCF::sbtAddMClick()
{
    core::guarded([&] {
        core::CheckRight(core::kRightAdd, rightsMask(), true);
        const DepositAccount a = newDepositAccount(core::golPub().db(), core::golPub().currentOperator);
        // seen stays an empty record because nothing is stored yet; the save passes on only the
        // edited copy.
        m_accounts.append({DepositAccount{}, a, true, false});
        showAccounts(int(m_accounts.size()) - 1);
        edtJMan->setFocus();
    });
}

void TFrmBaseFSCF::sbtSaveMClick()
{
    if (!core::guarded([&] { core::CheckRight(core::kRightSave, rightsMask(), true); }))
        return;
    PendingRows<DepositAccount> pending;
    QList<int> addedAt;
    for (int i = 0; i < m_accounts.size(); ++i) {
        const auto& e = m_accounts[i];
        if (e.added) {
            pending.added << e.now;
            addedAt << i;
        } else if (e.changed) {
            // The state as read goes along with the edited one, so the save is given both sides of
            // the change.
            pending.changed.append({e.seen, e.now});
        }
    }
    pending.deleted = m_deletedAccounts;
    const int current = currentAccountIndex();
    // The account is remembered by key, because its index may differ once the list has been read
    // again.
    qint64 keep = current >= 0 ? m_accounts[current].seen.Aut_ID : 0;
    QList<qint64> keys;
    const auto outcome = core::guardedSave([&] { keys = saveDepositAccounts(core::golPub().db(), pending); });
    // After any other outcome the edits stay in memory, ready for another try; loading here would
    // throw them away.
    if (outcome != core::SaveOutcome::Saved)
        return;
    // A new account gets its key from the save, and keys are matched to pending.added by position.
    // With entries 3 and 4 added and entry 4 current, addedAt is {3, 4}, the position is 1 and
    // keys[1] is kept.
    if (const qsizetype at = addedAt.indexOf(current); at >= 0 && at < keys.size())
        keep = keys[at];
    core::guarded([&] { loadAccounts(keep); });
}

void TFrmBaseFSCF::sbtDelMClick()
{
    core::guarded([&] {
        core::CheckRight(core::kRightDelete, rightsMask(), true);
        const int i = currentAccountIndex();
        if (i < 0)
            return;
        // An added account was never stored, so removing it from the list is enough. A stored one
        // waits, as it was read, for the next save to delete it.
        if (!m_accounts[i].added)
            m_deletedAccounts << m_accounts[i].seen;
        const int row = gridMaster->currentRow();
        m_accounts.removeAt(i);
        // The row below takes the deleted one's place.
        int next = -1;
        // m_shown still holds the indexes from before the removal, and later entries have moved
        // down by one. With m_shown {0, 2, 5} and row 1 deleted, the account at 5 is now at 4,
        // hence the minus one. Deleting the last row picks the one above, whose index has not
        // moved; deleting the only row leaves -1.
        if (row + 1 < m_shown.size())
            next = m_shown[row + 1] - 1;
        else if (row > 0)
            next = m_shown[row - 1];
        showAccounts(next);
    });
}

void TFrmBaseFSCF::sbtCancelMClick()
{
    core::guarded([&] {
        const int i = currentAccountIndex();
        // The whole list is read again, so this cancels the edits and deletions of all accounts,
        // not just the current one.
        loadAccounts(i >= 0 ? m_accounts[i].seen.Aut_ID : 0);
    });
}

// ---------------------------------------------------------------- items

int TFrmBaseFSCF::currentItemIndex() const
{
    // The items are not filtered, so a grid row is directly an index into m_items.
    const int row = gridDetail->currentRow();
    return row >= 0 && row < m_items.size() ? row : -1;
}

const DepositItem* TFrmBaseFSCF::currentItem() const
{
    const int i = currentItemIndex();
    return i < 0 ? nullptr : &m_items[i].now;
}

bool TFrmBaseFSCF::itemsPending() const
{
    // Deleted items have already left m_items, so the loop below would not notice them.
    if (!m_deletedItems.isEmpty())
        return true;
    for (const auto& e : m_items)
        if (e.added || e.changed)
            return true;
    return false;
}

void TFrmBaseFSCF::loadItems(qint64 keepItem)
{
    m_items.clear();
    m_deletedItems.clear();
    const DepositAccount* a = currentAccount();
    // An account without a key has no stored items yet, so its list stays empty without asking the
    // database.
    if (a && a->Aut_ID > 0)
        for (const DepositItem& it : loadDepositItems(core::golPub().db(), a->Aut_ID))
            m_items.append({it, it, false, false});
    // The first item is the default and -1 stands for an empty list; the loop replaces it only if
    // keepItem is found.
    int keep = m_items.isEmpty() ? -1 : 0;
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].seen.Aut_ID == keepItem)
            keep = i;
    showItems(keep);
}

void TFrmBaseFSCF::showItems(int selectRow)
{
    QList<QVariantList> values;
    for (const auto& e : std::as_const(m_items))
        values << itemValues(e.now);
    {
        // Silenced for the same reason as in showAccounts; showItemFields then runs once for the
        // final row.
        const QSignalBlocker quiet(gridDetail->view()->selectionModel());
        tableservice::showValues(gridDetail, values, itemFields());
        if (selectRow >= 0 && selectRow < m_items.size())
            gridDetail->view()->setCurrentIndex(
                gridDetail->model()->index(selectRow, gridDetail->logicalColumn(QStringLiteral("JSContent"))));
    }
    showItemFields();
}

void TFrmBaseFSCF::showItemFields()
{
    // Needed for the day count: setValue emits valueChanged when the number differs. Going from an
    // item with 30 days to one with 90 would otherwise reach editItem and mark the second as
    // changed though nothing was typed.
    m_filling = true;
    const DepositItem* it = currentItem();
    const DepositItem none;
    const DepositItem& shown = it ? *it : none;
    edtCFDate->setText(shownTime(shown.CFDate));
    edtJSContent->setText(shown.JSContent);
    edtKDateNum->setValue(it ? shown.KDateNum : 0);
    edtCOperator->setText(shown.COperator);
    edtStatus->setText(shown.Status);
    edtQZDate->setText(shownTime(shown.QZDate));
    edtQOperator->setText(shown.QOperator);
    edtRemark->setText(shown.Remark);
    // An item taken out is kept as it was taken out.
    const bool editable = it && it->Status != kTakenOut;
    edtJSContent->setEnabled(editable);
    edtKDateNum->setEnabled(editable);
    edtCOperator->setEnabled(editable);
    m_filling = false;
}

void TFrmBaseFSCF::editItem(const std::function<void(DepositItem&)>& change)
{
    const int i = currentItemIndex();
    if (m_filling || i < 0)
        return;
    auto& e = m_items[i];
    change(e.now);
    e.changed = !e.added;
    const QVariantList v = itemValues(e.now);
    const QList<GridField>& f = itemFields();
    for (int c = 0; c < f.size(); ++c)
        gridDetail->model()->setValue(i, QString::fromLatin1(f[c].field), v[c]);
}

void TFrmBaseFSCF::sbtAddDClick()
{
    core::guarded([&] {
        core::CheckRight(core::kRightAdd, rightsMask(), true);
        const DepositAccount* a = currentAccount();
        if (!a)
            return;
        const DepositItem it = newDepositItem(core::golPub().db(), a->Aut_ID, core::golPub().currentOperator);
        m_items.append({DepositItem{}, it, true, false});
        showItems(int(m_items.size()) - 1);
        edtJSContent->setFocus();
    });
}

void TFrmBaseFSCF::sbtSaveDClick()
{
    if (!core::guarded([&] { core::CheckRight(core::kRightSave, rightsMask(), true); }))
        return;
    PendingRows<DepositItem> pending;
    QList<int> addedAt;
    for (int i = 0; i < m_items.size(); ++i) {
        const auto& e = m_items[i];
        if (e.added) {
            pending.added << e.now;
            addedAt << i;
        } else if (e.changed) {
            pending.changed.append({e.seen, e.now});
        }
    }
    pending.deleted = m_deletedItems;
    const int current = currentItemIndex();
    qint64 keep = current >= 0 ? m_items[current].seen.Aut_ID : 0;
    QList<qint64> keys;
    const auto outcome = core::guardedSave([&] { keys = saveDepositItems(core::golPub().db(), pending); });
    if (outcome != core::SaveOutcome::Saved)
        return;
    // As with the accounts, a new item that is current is found again by the key returned at its
    // place among the added ones.
    if (const qsizetype at = addedAt.indexOf(current); at >= 0 && at < keys.size())
        keep = keys[at];
    core::guarded([&] { loadItems(keep); });
}

void TFrmBaseFSCF::sbtDelDClick()
{
    core::guarded([&] {
        core::CheckRight(core::kRightDelete, rightsMask(), true);
        const int i = currentItemIndex();
        if (i < 0)
            return;
        if (!m_items[i].added)
            m_deletedItems << m_items[i].seen;
        m_items.removeAt(i);
        // The item below moves up into place i. With three items, deleting index 2 gives qMin(2,
        // 1) = 1, the new last one; deleting the only item gives -1, no selection.
        showItems(qMin(i, int(m_items.size()) - 1));
    });
}

void TFrmBaseFSCF::sbtCancelDClick()
{
    core::guarded([&] {
        const int i = currentItemIndex();
        // Reading again drops the edits and waiting deletions of all items of this account, then
        // returns to the current one by its key.
        loadItems(i >= 0 ? m_items[i].seen.Aut_ID : 0);
    });
}

void TFrmBaseFSCF::sbtTakeOutClick()
{
    core::guarded([&] {
        core::CheckRight(core::kRightSave, rightsMask(), true);
        const int i = currentItemIndex();
        // An added item has no stored record to take out yet. The status is read from seen, the
        // state last read from the database, not from the edited copy.
        if (i < 0 || m_items[i].added || m_items[i].seen.Status == kTakenOut)
            return;
        // The items are read again after the taking out: unsaved edits would be lost.
        if (itemsPending())
            throw core::UserError(QStringLiteral("请先保存或取消酒水明细的修改"));
        // Noted before the dialog opens, so the same item can be made current after the reload.
        // The reload follows however the dialog was closed.
        const qint64 key = m_items[i].seen.Aut_ID;
        TFrmBaseFSCFGet get(m_items[i].seen, core::golPub().currentOperator.UName, this);
        get.exec();
        loadItems(key);
    });
}

// ---------------------------------------------------------------- print and layouts

core::PrintData TFrmBaseFSCF::printData() const
{
    core::PrintData data;
    QList<QVariantList> accounts, items;
    int current = 0;
    // Only the accounts listed by the find are handed over, so current is a position among those.
    // With m_shown {0, 2, 5} and account 5 current, it is 2.
    for (int n = 0; n < m_shown.size(); ++n) {
        accounts << accountValues(m_accounts[m_shown[n]].now);
        if (m_shown[n] == currentAccountIndex())
            current = n;
    }
    // These are the current account's items alone. Like the accounts they come from the edited
    // copies, so unsaved changes appear in print.
    for (const auto& e : m_items)
        items << itemValues(e.now);
    data.addDataset(core::reportDatasetName(QStringLiteral("QueryMaster")),
                    std::make_shared<core::ValuesDataSource>(tableservice::fieldNames(accountFields()), accounts, current));
    data.addDataset(core::reportDatasetName(QStringLiteral("QueryDetail")),
                    std::make_shared<core::ValuesDataSource>(tableservice::fieldNames(itemFields()), items));
    return data;
}

void TFrmBaseFSCF::sbtPrintDesignClick()
{
    core::guarded([&] {
        core::CheckRight(core::kRightPrint, rightsMask(), true);
        // The designer gets the same two datasets as the real print, so a template is designed
        // against the fields it will be printed with.
        core::OpenPrintDesign(kTagDrinksDeposit, rightsMask(), this, core::MaskKind::Operator, printData());
    });
}

void TFrmBaseFSCF::sbtPrintClick()
{
    core::guarded([&] {
        core::CheckRight(core::kRightPrint, rightsMask(), true);
        core::PrintByTemplate(kTagDrinksDeposit, this, printData());
    });
}

bool TFrmBaseFSCF::eventFilter(QObject* watched, QEvent* event)
{
    // In design mode the account grid's column setup is a double click on the find box away.
    if (event->type() == QEvent::MouseButtonDblClick && core::golPub().isInit
        && (watched == gbFind || watched == edtFindName || watched == edtFindNo)) {
        if (core::GridColumnSetup(masterDictName()))
            core::guarded([&] { core::ApplyGridDict(gridMaster, masterDictName()); });
        // The double click ends here even if the setup returned false, so a find box does not also
        // select the word under the mouse.
        return true;
    }
    return core::TFrmBase::eventFilter(watched, event);
}

} // namespace stock
