// 货品进出历史: every movement of goods in and out of the stores over a period, by goods, category and store.
#pragma once
#include "core/screens/UBase.h"
#include "stock/logic/StockQueries.h"

#include <memory>

class QTreeWidgetItem;

namespace Ui {
class TFrmBaseStoreInOutHistory;
}

namespace core {
class DataGrid;
}

namespace stock {

inline constexpr int kTagStoreInOutHistory = 9002;

class TFrmBaseStoreInOutHistory : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseStoreInOutHistory(QWidget* parent = nullptr);
    ~TFrmBaseStoreInOutHistory() override;

    core::DataGrid* grid() const;

public slots:
    // Reads the period's movements under the filter in the background; the rows shown stay
    // until the new ones are in.
    void LoadHistory(const stock::HistoryFilter& filter);
    void btnFindClick();
    void btnPrintClick();
    void exportGrid(int kind);

protected:
    void FormShow() override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void fillTypeTree(bool restricted);
    void typeNodeClicked(QTreeWidgetItem* item);
    void storeNodeClicked(QTreeWidgetItem* item);
    void applyStore();

    std::unique_ptr<Ui::TFrmBaseStoreInOutHistory> ui;
    QString m_store;        // the store node chosen, kept over reloads; empty: every store
    bool m_shown = false;
};

} // namespace stock
