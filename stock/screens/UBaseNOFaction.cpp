/*
 * Shows rows handed in by the caller in a read-out grid and lets the user export them. The
 * constructor fills the grid once and ties the export menu to exportList, which checks the rights
 * mask before handing the grid over; nothing is loaded from the database here.
 */
#include "stock/screens/UBaseNOFaction.h"

#include "core/logic/Guard.h"
#include "core/logic/Rights.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GridServices.h"
#include "tableservice/screens/RowsGrid.h"
#include "ui_UBaseNOFaction.h"

#include <QPushButton>
#include <QToolButton>

namespace stock {

namespace {

constexpr int kRightExport = 128;

} // namespace

TFrmBaseNOFaction::TFrmBaseNOFaction(const core::Rows& rows, int rightsMask, QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseNOFaction>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseNOFaction"));
    setRightsMask(rightsMask);
    dgList = ui->dgList;
    btnExport = ui->btnExport;
    btnClose = ui->btnClose;
    // The reason beside the six columns says what to fill in.
    tableservice::showRows(dgList, rows,
                           {{"C_ID", "出品编号"}, {"CC_Name", "出品名称"}, {"Unit", "单位"}, {"DepCName", "所属出品部门"},
                            {"S_ID", "仓库编号"}, {"S_Name", "仓库名称"}, {"Reason", "原因"}});
    core::addExportMenu(btnExport, [this](int kind) { exportList(kind); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmBaseNOFaction::~TFrmBaseNOFaction() = default;

void TFrmBaseNOFaction::exportList(int kind)
{
    core::guarded([&] {
        // The check comes first and inside the guard: when the right is missing it throws, so
        // ExportGrid is never reached and the guard deals with the error.
        core::CheckRight(kRightExport, rightsMask(), true);
        core::ExportGrid(dgList, kind);
    });
}

} // namespace stock
