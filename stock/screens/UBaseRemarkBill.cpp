/*
 * Edits two lists on two pages, bill remarks and memos sorted by kind, each behind its own
 * MasterGrid. The first show reads both lists; after that add, save, delete and cancel work on the
 * page in front, as told by onMemoPage(). The kind picked in the tree is kept in m_kind, which
 * narrows the memo list and is also handed to newMemo(). A save checks the right, writes the
 * pending rows and rereads that one list, but only when the write succeeded.
 */
#include "stock/screens/UBaseRemarkBill.h"

#include "core/logic/Guard.h"
#include "core/logic/Rights.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/ShowMessage.h"
#include "stock/logic/FrontDeskSetup.h"
#include "ui_UBaseRemarkBill.h"

#include <QShortcut>
#include <QTimer>
#include <QTreeWidget>

namespace stock {

using core::guarded;

TFrmBaseRemarkBill::TFrmBaseRemarkBill(QWidget* parent) : TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseRemarkBill>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseRemarkBill"));
    setWindowTitle(QStringLiteral("单据备注"));
    m_remarks = std::make_unique<MasterGrid>(ui->gridRemark,
                                             QList<SetColumn>{{"Aut_ID", ""}, {"BR_ID", "编号"}, {"BRWay", "单据备注"}});
    m_memos = std::make_unique<MasterGrid>(
        ui->gridMemo, QList<SetColumn>{{"Aut_ID", ""}, {"mType", "类别", core::ColumnFormat::Text, false, memoKinds()},
                                       {"Memo", "备注内容"}});
    // The kinds hang under one root item, so tvKindClick() can tell the root from a kind by
    // whether the clicked item has a parent.
    auto* all = new QTreeWidgetItem(ui->tvKind, {QStringLiteral("全部")});
    for (const QString& kind : memoKinds())
        new QTreeWidgetItem(all, {kind});
    ui->tvKind->expandAll();
    connect(ui->tvKind, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { tvKindClick(item); });
    // A memo whose kind is changed leaves a narrowed list once the edit is posted.
    connect(ui->gridMemo->model(), &QAbstractItemModel::dataChanged, this,
            [this] { QTimer::singleShot(0, this, [this] { filterMemos(); }); });
    connect(ui->sbtAdd, &QPushButton::clicked, this, &TFrmBaseRemarkBill::sbtAddClick);
    connect(ui->sbtSave, &QPushButton::clicked, this, &TFrmBaseRemarkBill::sbtSaveClick);
    connect(ui->sbtDelete, &QPushButton::clicked, this, &TFrmBaseRemarkBill::sbtDeleteClick);
    connect(ui->sbtCancel, &QPushButton::clicked, this, &TFrmBaseRemarkBill::sbtCancelClick);
    connect(ui->sbtClose, &QPushButton::clicked, this, &TFrmBaseRemarkBill::reject);
    for (const auto& [key, slot] :
         {std::pair{Qt::Key_F2, &TFrmBaseRemarkBill::sbtAddClick}, {Qt::Key_F4, &TFrmBaseRemarkBill::sbtSaveClick},
          {Qt::Key_F8, &TFrmBaseRemarkBill::sbtDeleteClick}, {Qt::Key_F5, &TFrmBaseRemarkBill::sbtCancelClick}})
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, slot);
}

TFrmBaseRemarkBill::~TFrmBaseRemarkBill() = default;

void TFrmBaseRemarkBill::FormShow()
{
    ui->pcMain->setFocus();
    if (m_loaded)
        return;
    // Set before the reads, so a failed read is not repeated on the next show, and later shows
    // leave unsaved edits alone.
    m_loaded = true;
    guarded([&] {
        ui->gridRemark->applyGridOptions(core::golPub().option);
        ui->gridMemo->applyGridOptions(core::golPub().option);
        m_remarks->load(readBillRemarks(core::golPub().db()));
        m_memos->load(readMemos(core::golPub().db()));
    });
}

bool TFrmBaseRemarkBill::onMemoPage() const
{
    return ui->pcMain->currentWidget() == ui->tsMemo;
}

void TFrmBaseRemarkBill::tvKindClick(QTreeWidgetItem* item)
{
    // The root has no parent and gives an empty kind, which means no filter; a child gives its own
    // text. A null item counts as the root.
    m_kind = item && item->parent() ? item->text(0) : QString();
    filterMemos();
}

// Runs after a tree click, a save, a cancel and a data change. After a data change it is put off
// to the event loop, so the filter is not replaced while the model is still reporting that change.
void TFrmBaseRemarkBill::filterMemos()
{
    if (m_kind.isEmpty()) {
        m_memos->setFilter({});
        return;
    }
    MasterGrid* memos = m_memos.get();
    // The predicate keeps its own copy, so a new choice in the tree counts only once another
    // predicate is installed.
    const QString kind = m_kind;
    m_memos->setFilter([memos, kind](int row) {
        // A row being added stays in sight until its kind is chosen.
        return memos->value(row, QStringLiteral("mType")).toString() == kind;
    });
}

void TFrmBaseRemarkBill::sbtAddClick()
{
    guarded([&] {
        // The result is not looked at, so stopping the add relies on a refusal leaving the lambda
        // by an exception.
        core::CheckRight(core::kRightAdd, rightsMask(), true);
        if (onMemoPage()) {
            m_memos->append(newMemo(m_kind), QStringLiteral("Memo"));
            return;
        }
        PendingRow row;
        row.state = PendingRow::State::Inserted;
        m_remarks->append(row, QStringLiteral("BR_ID"));
    });
}

void TFrmBaseRemarkBill::sbtSaveClick()
{
    if (!guarded([&] { core::CheckRight(core::kRightSave, rightsMask(), true); }))
        return;
    core::Db& db = core::golPub().db();
    MasterGrid* set = onMemoPage() ? m_memos.get() : m_remarks.get();
    QList<PendingRow> rows = set->pending();     // a memo being edited is posted first
    // List and writer must be picked for the same page; both save functions share one signature,
    // so one pointer serves either.
    const auto save = onMemoPage() ? &saveMemos : &saveBillRemarks;
    // Any other outcome returns before the reload, which would replace the rows the user typed.
    if (core::guardedSave([&] { save(db, rows); }) != core::SaveOutcome::Saved)
        return;
    guarded([&] {
        set->load(onMemoPage() ? readMemos(db) : readBillRemarks(db));
        filterMemos();
    });
}

void TFrmBaseRemarkBill::sbtDeleteClick()
{
    guarded([&] {
        core::CheckRight(core::kRightDelete, rightsMask(), true);
        (onMemoPage() ? m_memos : m_remarks)->removeCurrent();
    });
}

void TFrmBaseRemarkBill::sbtCancelClick()
{
    (onMemoPage() ? m_memos : m_remarks)->cancel();
    // Undoing an edit can give a memo its former kind back, so the filter is set again.
    filterMemos();
}

} // namespace stock
