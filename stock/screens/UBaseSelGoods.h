// The goods picker "物品选择": finds one catalogue row by code, name, initials or category and hands its key to whoever opened it.
#pragma once
#include "core/logic/Money.h"

#include <QDialog>
#include <memory>

class QTreeWidgetItem;

namespace Ui {
class TFrmBaseSelGoods;
}

namespace core {
class DataGrid;
}

namespace stock {

class TFrmBaseSelGoods : public QDialog
{
    Q_OBJECT
public:
    // `dishMode`: the dishes that are sold; otherwise the goods a stock document accepts.
    explicit TFrmBaseSelGoods(bool dishMode = false, QWidget* parent = nullptr);
    ~TFrmBaseSelGoods() override;

    core::DataGrid* grid() const;
    core::DataGrid* unitGrid() const;

signals:
    // The goods picked (0 when the list was empty) and a quantity per unit, always 0 here.
    void goodsPicked(qint64 goodsKey, core::Money q1, core::Money q2, core::Money q3);

public slots:
    void pickCurrent();
    void reload();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void applySearch();
    void typeNodeClicked(QTreeWidgetItem* item);
    void fillTree();

    std::unique_ptr<Ui::TFrmBaseSelGoods> ui;
    bool m_dishMode;
    bool m_loaded = false;
};

} // namespace stock
