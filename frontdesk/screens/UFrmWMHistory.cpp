/*
 * Loads an operator's takeout bills into a grid once and hands the chosen one to the checkout.
 * FormShow fills m_rows and the grid from the same list in the same order, so a grid row number is
 * also an index into m_rows. The arrow keys' slots and sbtGathClick rely on that match.
 */
#include "frontdesk/screens/UFrmWMHistory.h"

#include "core/logic/Guard.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "frontdesk/logic/Station.h"
#include "frontdesk/logic/TableOpening.h"
#include "frontdesk/screens/TouchKit.h"
#include "tableservice/screens/RowsGrid.h"
#include "tableservice/screens/TableScreens.h"
#include "ui_UFrmWMHistory.h"

#include <QHeaderView>

namespace frontdesk {

TFrmWMHistory::TFrmWMHistory(QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmWMHistory>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmWMHistory"));
    setFunctionTag(kPosTakeoutHistoryScreen);
    applyTouchFont(this, 12);
    ui->grdHistory->view()->horizontalHeader()->setStretchLastSection(true);
    connect(ui->sbtUp, &QPushButton::clicked, this, &TFrmWMHistory::sbtUpClick);
    connect(ui->sbtDown, &QPushButton::clicked, this, &TFrmWMHistory::sbtDownClick);
    connect(ui->sbtGath, &QPushButton::clicked, this, &TFrmWMHistory::sbtGathClick);
    connect(ui->sbtClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->grdHistory, &core::DataGrid::rowActivated, this, [this](int) { sbtGathClick(); });
}

// Defaulted here and not in the header, because unique_ptr needs the complete Ui type to delete
// it.
TFrmWMHistory::~TFrmWMHistory() = default;

core::DataGrid* TFrmWMHistory::grid() const
{
    return ui->grdHistory;
}

void TFrmWMHistory::FormShow()
{
    core::TFrmBase::FormShow();
    SetButtonColor(this);
    if (m_read)
        return;   // shown again after a checkout: the list stays as it was read
    // Set before the load, so a load that fails is not tried again on the next show; m_rows then
    // stays empty and the slots do nothing.
    m_read = true;
    core::guarded([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        m_rows = loadTakeoutHistory(pub.db(), pub.currentOperator.UName);
        QList<QVariantList> values;
        for (const core::Row& r : std::as_const(m_rows))
            values << QVariantList{r.text(QStringLiteral("R_ID")), r.text(QStringLiteral("BNo")),
                                   r.dateTime(QStringLiteral("X_Date")).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                   r.text(QStringLiteral("OpenUser"))};
        tableservice::showTitledRows(
            ui->grdHistory,
            {QStringLiteral("R_ID"), QStringLiteral("BNo"), QStringLiteral("X_Date"), QStringLiteral("OpenUser")},
            {QStringLiteral("房台"), QStringLiteral("单号"), QStringLiteral("开单时间"), QStringLiteral("开单人")}, values);
        if (!m_rows.isEmpty())
            ui->grdHistory->setCurrentRow(0);
        ui->grdHistory->view()->setFocus();
    });
}

void TFrmWMHistory::sbtUpClick()
{
    const int row = ui->grdHistory->currentRow();
    if (row > 0)
        ui->grdHistory->setCurrentRow(row - 1);
}

void TFrmWMHistory::sbtDownClick()
{
    const int row = ui->grdHistory->currentRow();
    // With five rows, row 3 moves to 4, while row 4 stays because 5 < 5 is false. An empty list
    // never moves.
    if (row + 1 < m_rows.size())
        ui->grdHistory->setCurrentRow(row + 1);
}

void TFrmWMHistory::sbtGathClick()
{
    const int row = ui->grdHistory->currentRow();
    // Covers an empty list and a grid without a current row, before m_rows is indexed.
    if (row < 0 || row >= m_rows.size())
        return;
    core::guarded([&] {
        // Only the table and the bill number are filled in; the other fields of the visit keep
        // their defaults.
        tableservice::TableVisit visit;
        visit.R_ID = m_rows[row].text(QStringLiteral("R_ID"));
        visit.BNo = m_rows[row].text(QStringLiteral("BNo"));
        tableservice::runVisitScreen(kPosCheckoutScreen, rightsMask(), visit, this);
    });
}

} // namespace frontdesk
