// 货品库存量: the stock of every goods in every store, found by a typed text, a category or a store; and the base it shares with the stock-count sheet.
#pragma once
#include "core/logic/GridFormat.h"
#include "core/screens/UBase.h"
#include "stock/logic/StockQueries.h"

#include <QList>
#include <memory>

class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QLabel;

namespace Ui {
class TFrmBaseStoreTotalSum;
}

namespace core {
class DataGrid;
}

namespace stock {

inline constexpr int kTagStoreTotalSum = 9001;

// One column of a stock query's grid: titled columns show in the order given, the others
// are hidden.
struct StockColumn
{
    const char* field;
    const char* title;
    core::ColumnFormat format = core::ColumnFormat::Text;
    core::FooterKind footer = core::FooterKind::None;
    const char* footerLabel = "";
};
// Titles a grid whose rows have just been read, once: a later reload keeps the layout.
void titleStockColumns(core::DataGrid* grid, const QList<StockColumn>& columns);
// The quantity columns, grouped under their unit in the title ("小单位 数量").
QList<StockColumn> quantityColumns(QuantityList list);

// The screens that show the quantity rows: the rows are read once when the screen first
// shows, and the search, the category tree and the store tree choose among them, the last
// one used replacing the others.
class TFrmStoreQuantities : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmStoreQuantities(QuantityList list, QWidget* parent = nullptr);

    core::DataGrid* grid() const { return m_grid; }
    QTreeWidget* typeTree() const { return m_typeTree; }
    QTreeWidget* storeTree() const { return m_storeTree; }
    QLineEdit* findBox() const { return m_find; }

public slots:
    void btnPrintClick();
    void reload();

protected:
    // Subclasses hand over their form's widgets from their constructor.
    void setWidgets(core::DataGrid* grid, QLineEdit* find, QTreeWidget* types, QTreeWidget* stores, QLabel* caption,
                    QPushButton* print, QPushButton* close);
    void FormShow() override;
    void showEvent(QShowEvent* e) override;
    void fillTypeTree(bool restricted);
    void applySearch();

private:
    void typeNodeClicked(QTreeWidgetItem* item);
    void storeNodeClicked(QTreeWidgetItem* item);

    QuantityList m_list;
    core::DataGrid* m_grid = nullptr;
    QLineEdit* m_find = nullptr;
    QTreeWidget* m_typeTree = nullptr;
    QTreeWidget* m_storeTree = nullptr;
    QLabel* m_caption = nullptr;
    bool m_shown = false;
};

class TFrmBaseStoreTotalSum : public TFrmStoreQuantities
{
    Q_OBJECT
public:
    explicit TFrmBaseStoreTotalSum(QWidget* parent = nullptr);
    ~TFrmBaseStoreTotalSum() override;

    QToolButton* exportButton() const;

public slots:
    void exportGrid(int kind);

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    std::unique_ptr<Ui::TFrmBaseStoreTotalSum> ui;
};

} // namespace stock
