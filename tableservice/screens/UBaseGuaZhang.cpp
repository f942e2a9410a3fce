/*
 * Shows customers with an account in one grid and the ledger of the current customer in a second,
 * and starts repayments and adjustments from there. Customers are read by name and number into
 * m_clients, the ledger by the current customer's Aut_ID and the two dates into m_ledger. A grid
 * row number is used directly as an index into these lists, so each grid must show its list in the
 * same order. Every reload of the customers is followed by a reload of the ledger, because the
 * signal that normally links the two is held back meanwhile. Printing takes both lists, exporting
 * the ledger alone.
 */
#include "tableservice/screens/UBaseGuaZhang.h"

#include "core/logic/Guard.h"
#include "core/logic/Rights.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/GridServices.h"
#include "core/screens/UFunctions.h"
#include "core/screens/UPrintDesign.h"
#include "tableservice/logic/OnAccount.h"
#include "tableservice/screens/ReportWindow.h"
#include "tableservice/screens/RowsGrid.h"
#include "tableservice/screens/TableScreens.h"
#include "tableservice/screens/UBaseHuikuan.h"
#include "ui_UBaseGuaZhang.h"

#include <QAction>
#include <QDateEdit>
#include <QEvent>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace tableservice {

using core::ColumnFormat;
using core::FooterKind;

namespace {

// The list is built on the first call and kept, so the returned reference stays valid. Aut_ID is
// the key that loadLedger and movement read from the row, and C_ID must stay a column because
// loadClients puts the current cell on it. GZTotal is summed in the footer; GZMoney, the credit
// amount, is not.
const QList<GridField>& clientFields()
{
    static const QList<GridField> f = {
        {"Aut_ID", ""},
        {"C_ID", "客户编号", ColumnFormat::Text, FooterKind::Count},
        {"C_Name", "客户名称"},
        {"Tel", "电话"},
        {"LinkMan", "联系人"},
        {"GZMoney", "信用金额", ColumnFormat::Money},
        {"GZTotal", "挂账金额", ColumnFormat::Money, FooterKind::Sum},
    };
    return f;
}

// IMoney and OMoney are kept in separate columns, each with its own sum, while SMoney has none,
// since balances of successive rows do not add up to a debt: 100 charged and 40 repaid leave
// balances of 100 and then 60, and their sum of 160 means nothing. GDate must stay a column, as
// loadLedger puts the current cell on it.
const QList<GridField>& ledgerFields()
{
    static const QList<GridField> f = {
        {"Aut_ID", ""},
        {"GDate", "日期", ColumnFormat::DateTime},
        {"BNo", "单号", ColumnFormat::Text, FooterKind::Count},
        {"GType", "类型"},
        {"IMoney", "挂账金额", ColumnFormat::Money, FooterKind::Sum},
        {"OMoney", "回款金额", ColumnFormat::Money, FooterKind::Sum},
        {"SMoney", "余额", ColumnFormat::Money},
        {"Way", "收款方式"},
        {"Ticket", "发票号"},
        {"TicketMoney", "发票金额", ColumnFormat::Money},
        {"GMan", "经手客户"},
        {"Operator", "制单人"},
        {"Memo", "说明"},
        {"BDate", "开单时间", ColumnFormat::DateTime},
    };
    return f;
}

} // namespace

TFrmBaseGuaZhang::TFrmBaseGuaZhang(QWidget* parent) : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseGuaZhang>())
{
    ui->setupUi(this);
    // The names under which the grid layouts are stored are built from this one,
    // FrmBaseGuaZhangClient and FrmBaseGuaZhangZhang, so another name here would no longer find
    // the layouts already saved.
    setObjectName(QStringLiteral("FrmBaseGuaZhang"));
    pcFind = ui->pcFind;
    edtName = ui->edtName;
    edtNo = ui->edtNo;
    sbtFindClient = ui->sbtFindClient;
    dtpFrom = ui->dtpFrom;
    dtpTo = ui->dtpTo;
    sbtFindZhang = ui->sbtFindZhang;
    gbClient = ui->gbClient;
    gridClient = ui->gridClient;
    pnlZhang = ui->pnlZhang;
    gridZhang = ui->gridZhang;
    sbtHuikuan = ui->sbtHuikuan;
    sbtTiaoZheng = ui->sbtTiaoZheng;
    sbtDetail = ui->sbtDetail;
    sbtPrint = ui->sbtPrint;
    sbtExport = ui->sbtExport;
    sbtClose = ui->sbtClose;

    pmPrint = new QMenu(this);
    miPreview = pmPrint->addAction(QStringLiteral("预览"));
    miPreview->setObjectName(QStringLiteral("miPreview"));
    miPrint = pmPrint->addAction(QStringLiteral("打印"));
    miPrint->setObjectName(QStringLiteral("miPrint"));
    sbtPrint->setMenu(pmPrint);
    pmExport = core::addExportMenu(sbtExport, [this](int kind) { exportClick(kind); });

    connect(sbtFindClient, &QPushButton::clicked, this, &TFrmBaseGuaZhang::sbtFindClientClick);
    connect(sbtFindZhang, &QPushButton::clicked, this, &TFrmBaseGuaZhang::loadLedger);
    connect(gridClient, &core::DataGrid::rowActivated, this, [this](int) { loadLedger(); });
    // This binds to the selection model the view has now. Giving the view another model would
    // replace the selection model, and moving through the customers would no longer reload the
    // ledger. Moving sideways within a row reads nothing again.
    connect(gridClient->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now, const QModelIndex& before) {
                if (now.row() != before.row())
                    loadLedger();
            });
    connect(gridZhang, &core::DataGrid::rowActivated, this, [this](int) { sbtDetailClick(); });
    connect(sbtHuikuan, &QPushButton::clicked, this, &TFrmBaseGuaZhang::sbtHuikuanClick);
    connect(sbtTiaoZheng, &QPushButton::clicked, this, &TFrmBaseGuaZhang::sbtTiaoZhengClick);
    connect(sbtDetail, &QPushButton::clicked, this, &TFrmBaseGuaZhang::sbtDetailClick);
    connect(sbtPrint, &QToolButton::clicked, this, &TFrmBaseGuaZhang::sbtPrintClick);
    connect(miPreview, &QAction::triggered, this, &TFrmBaseGuaZhang::sbtPrintClick);
    connect(miPrint, &QAction::triggered, this, &TFrmBaseGuaZhang::miPrintClick);
    connect(sbtClose, &QPushButton::clicked, this, &QDialog::close);
    connect(this, &core::TFrmBase::closed, this, [this] {
        // Layouts are stored only for a window that went through FormShow; before that the grids
        // have not been filled or given their stored layout, and saving would overwrite it.
        if (!m_prepared)
            return;
        core::guarded([&] {
            core::SaveGridDict(gridClient, clientDictName());
            core::SaveGridDict(gridZhang, ledgerDictName());
        });
    });
    gbClient->installEventFilter(this);
    pnlZhang->installEventFilter(this);
}

// Defaulted here rather than in the header, because the unique_ptr needs the complete Ui type to
// delete it.
TFrmBaseGuaZhang::~TFrmBaseGuaZhang() = default;

void TFrmBaseGuaZhang::showEvent(QShowEvent* e)
{
    core::TFrmBase::showEvent(e);
    showAsReportWindow(this);
}

void TFrmBaseGuaZhang::FormShow()
{
    core::TFrmBase::FormShow();
    // The preparation runs once per window; showing it again keeps the dates, rows and layouts as
    // they are.
    if (m_prepared)
        return;
    // Set before the loading, so a load that fails is not repeated on the next show.
    m_prepared = true;
    core::guarded([&] {
        const core::SysOption& o = core::golPub().option;
        QDate from = o.BeginDate.date(), to = o.EndDate.date();
        // If either configured date is invalid, both are replaced by the current month of the
        // server's clock, not the workstation's. Adding a month to the first day and going back
        // one day gives the last day for any month length: in a leap year, 15 February yields 1 to
        // 29 February.
        if (!from.isValid() || !to.isValid()) {
            const QDate today = core::golPub().db().serverNow().date();
            from = QDate(today.year(), today.month(), 1);
            to = from.addMonths(1).addDays(-1);
        }
        dtpFrom->setDate(from);
        dtpTo->setDate(to);
        gridClient->applyGridOptions(o);
        gridZhang->applyGridOptions(o);
        // Dates come before the loads because the ledger query reads them from the boxes, and the
        // customers come before the ledger because it needs a current one. Each stored layout is
        // applied after its grid has been filled.
        loadClients(0);
        core::ApplyGridDict(gridClient, clientDictName());
        loadLedger();
        core::ApplyGridDict(gridZhang, ledgerDictName());
    });
}

int TFrmBaseGuaZhang::currentClient() const
{
    const int row = gridClient->currentRow();
    // The grid's row is checked against m_clients, so callers may index the list with any result
    // other than -1.
    return row >= 0 && row < m_clients.size() ? row : -1;
}

// Makes the customer with Aut_ID keepClient current, or the first one if it is not in the new
// list. With ids 7, 9 and 12, keeping 9 selects row 1; if 9 has gone, row 0 is selected. Callers
// with nothing to keep pass 0.
void TFrmBaseGuaZhang::loadClients(qint64 keepClient)
{
    m_clients = loadDebtors(core::golPub().db(), edtName->text().trimmed(), edtNo->text().trimmed());
    // Without the blocker, filling the grid and moving the current row would each be able to start
    // loadLedger on a half-finished change. The price is that the caller must load the ledger
    // itself afterwards.
    const QSignalBlocker quiet(gridClient->view()->selectionModel());
    showRows(gridClient, m_clients, clientFields());
    int row = m_clients.isEmpty() ? -1 : 0;
    for (int i = 0; i < m_clients.size(); ++i)
        if (m_clients[i].integer(QStringLiteral("Aut_ID")) == keepClient)
            row = i;
    if (row >= 0)
        gridClient->view()->setCurrentIndex(gridClient->model()->index(row, gridClient->logicalColumn(QStringLiteral("C_ID"))));
}

void TFrmBaseGuaZhang::sbtFindClientClick()
{
    core::guarded([&] {
        loadClients(0);
        loadLedger();
    });
}

void TFrmBaseGuaZhang::loadLedger()
{
    core::guarded([&] {
        const int row = currentClient();
        // With no current customer the ledger is emptied, so that entries of the previous one do
        // not stay on show. The qualified name is needed because the member function hides the
        // free function of the same name.
        m_ledger = row < 0 ? core::Rows()
                           : tableservice::loadLedger(core::golPub().db(), m_clients[row].integer(QStringLiteral("Aut_ID")),
                                                      dtpFrom->date(), dtpTo->date());
        showRows(gridZhang, m_ledger, ledgerFields());
        // The last entry becomes current, which also scrolls a long ledger to its end.
        if (!m_ledger.isEmpty())
            gridZhang->view()->setCurrentIndex(
                gridZhang->model()->index(m_ledger.size() - 1, gridZhang->logicalColumn(QStringLiteral("GDate"))));
    });
}

// Common path of the two buttons: check the right to add, open the dialog for a new entry (row id
// -1) on the current customer, and reload both lists only if something was saved.
void TFrmBaseGuaZhang::movement(bool repayment)
{
    core::guarded([&] {
        core::CheckRight(core::kRightAdd, rightsMask(), true, core::golPub().programKind());
        const int row = currentClient();
        if (row < 0)
            return;
        const core::Row& c = m_clients[row];
        // Copied because c refers into m_clients, which loadClients replaces; c must not be used
        // after that call.
        const qint64 id = c.integer(QStringLiteral("Aut_ID"));
        const bool saved = repayment
            ? RepayDialog(-1, id, c.text(QStringLiteral("C_Name")), c.text(QStringLiteral("C_ID")), rightsMask(), this)
            : AdjustDialog(-1, id, c.text(QStringLiteral("C_Name")), c.text(QStringLiteral("C_ID")), rightsMask(), this);
        if (!saved)
            return;
        // A customer whose debt was settled leaves the list; the ledger then follows the
        // customer that is current.
        loadClients(id);
        loadLedger();
    });
}

void TFrmBaseGuaZhang::sbtHuikuanClick()
{
    movement(true);
}

void TFrmBaseGuaZhang::sbtTiaoZhengClick()
{
    movement(false);
}

// Chooses the window by the entry's GType: repayments and adjustments open by their Aut_ID,
// charges open the bill by its number, and other types do nothing. Client id 0 and the empty names
// are enough here, since the dialog takes them from the stored row.
void TFrmBaseGuaZhang::sbtDetailClick()
{
    core::guarded([&] {
        const int row = gridZhang->currentRow();
        if (row < 0 || row >= m_ledger.size())
            return;
        const core::Row& r = m_ledger[row];
        const QString kind = r.text(QStringLiteral("GType"));
        const qint64 id = r.integer(QStringLiteral("Aut_ID"));
        if (kind == QString::fromUtf8(kLedgerRepayment))
            RepayDialog(id, 0, {}, {}, rightsMask(), this);
        else if (kind == QString::fromUtf8(kLedgerAdjustment))
            AdjustDialog(id, 0, {}, {}, rightsMask(), this);
        else if (kind == QString::fromUtf8(kLedgerOnAccount))
            OpenRoomBill(QString(), r.text(QStringLiteral("BNo")), false, this);
    });
}

core::PrintData TFrmBaseGuaZhang::printData() const
{
    core::PrintData data;
    // The current row goes along as an index; with no current customer, -1 is raised to 0.
    data.addDataset(core::reportDatasetName(QStringLiteral("Query")),
                    std::make_shared<core::RowsDataSource>(m_clients, qMax(0, currentClient())));
    data.addDataset(core::reportDatasetName(QStringLiteral("QueryDetail")), std::make_shared<core::RowsDataSource>(m_ledger));
    return data;
}

void TFrmBaseGuaZhang::sbtPrintClick()
{
    core::guarded([&] {
        core::CheckRight(core::kRightPrint, rightsMask(), true, core::golPub().programKind());
        core::OpenPrintDesign(kTagOnAccount, rightsMask(), this, core::MaskKind::Operator, printData());
    });
}

void TFrmBaseGuaZhang::miPrintClick()
{
    core::guarded([&] {
        core::CheckRight(core::kRightPrint, rightsMask(), true, core::golPub().programKind());
        core::PrintByTemplate(kTagOnAccount, this, printData());
    });
}

void TFrmBaseGuaZhang::exportClick(int kind)
{
    core::guarded([&] {
        core::CheckRight(core::kRightExport, rightsMask(), true, core::golPub().programKind());
        core::ExportGrid(gridZhang, kind);
    });
}

bool TFrmBaseGuaZhang::eventFilter(QObject* watched, QEvent* event)
{
    // In initialisation mode the grids' column setup is a double-click on their panels away.
    if (event->type() == QEvent::MouseButtonDblClick && core::golPub().isInit && (watched == gbClient || watched == pnlZhang)) {
        const bool client = watched == gbClient;
        const QString name = client ? clientDictName() : ledgerDictName();
        if (core::GridColumnSetup(name))
            core::guarded([&] { core::ApplyGridDict(client ? gridClient : gridZhang, name); });
        // The double-click counts as handled even when the column setup was left without a change.
        return true;
    }
    return core::TFrmBase::eventFilter(watched, event);
}

} // namespace tableservice
