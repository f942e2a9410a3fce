// 仓库库存: the stock view, found by the query panel and chosen among by store or goods category.
#pragma once
#include "core/logic/QueryPanel.h"
#include "core/screens/UBase.h"

#include <memory>

class QTreeWidgetItem;

namespace Ui {
class TFrmBaseStoreSum;
}

namespace core {
class DataGrid;
}

namespace stock {

inline constexpr int kTagStoreSum = 5003;

class TFrmBaseStoreSum : public core::TFrmBase, public core::ListScreen
{
    Q_OBJECT
public:
    explicit TFrmBaseStoreSum(QWidget* parent = nullptr);
    ~TFrmBaseStoreSum() override;

    void PrepareList() override;
    core::DataGrid* grid() const;

public slots:
    // Reads the view under the condition (none when empty) and lays the grid out from its
    // dictionary.
    void LoadStoreSum(const core::SqlCondition& where);
    void btnQueryClick();
    void btnRefreshClick();
    void btnColSetClick();
    void btnPrintClick();
    void exportGrid(int kind);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void fillTree();
    void treeNodeClicked(QTreeWidgetItem* item);

    std::unique_ptr<Ui::TFrmBaseStoreSum> ui;
    core::SqlCondition m_where;
    bool m_prepared = false;
};

} // namespace stock
