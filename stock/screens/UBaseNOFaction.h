// "出品资料不完整资料列表": the dishes whose data keeps the costing from running, with the exports (layout in UBaseNOFaction.ui).
#pragma once
#include "core/logic/Db.h"
#include "core/screens/UBase.h"

#include <memory>

class QPushButton;
class QToolButton;

namespace Ui {
class TFrmBaseNOFaction;
}

namespace core {
class DataGrid;
}

namespace stock {

class TFrmBaseNOFaction : public core::TFrmBase
{
    Q_OBJECT
public:
    // `rows` as incompleteCostingData gives them; the exports follow `rightsMask`.
    TFrmBaseNOFaction(const core::Rows& rows, int rightsMask, QWidget* parent = nullptr);
    ~TFrmBaseNOFaction() override;

    core::DataGrid* dgList;
    QToolButton* btnExport;
    QPushButton* btnClose;

private:
    void exportList(int kind);

    std::unique_ptr<Ui::TFrmBaseNOFaction> ui;
};

} // namespace stock
