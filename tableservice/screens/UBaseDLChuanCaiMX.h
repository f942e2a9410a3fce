// "地哩传菜" serving dialog: what of one bill is carried to the table now.
#pragma once
#include "tableservice/logic/KitchenFlow.h"

#include <QDialog>

class QLabel;

namespace core {
class DataGrid;
}

namespace tableservice {

class TFrmBaseDLChuanCaiMX : public QDialog
{
    Q_OBJECT
public:
    TFrmBaseDLChuanCaiMX(core::Db& db, qint64 billId, const QString& rid, QWidget* parent = nullptr);

    core::DataGrid* unservedGrid() const { return m_unserved; }
    core::DataGrid* servingGrid() const { return m_serving; }
    const QList<ServingLine>& servingList() const { return m_list; }

    void addCurrent();
    void removeCurrent();
    // The soft keypad's result for the current serving line.
    void setCurrentQuantity(const QString& typed);
    void confirm();
    void serveDirectly();

private:
    void reloadUnserved();
    void showServing(int row);
    void move(int step);

    core::Db& m_db;
    qint64 m_bill;
    QList<ServingLine> m_list;
    core::DataGrid* m_unserved = nullptr;
    core::DataGrid* m_serving = nullptr;
    core::DataGrid* m_focused = nullptr;
};

} // namespace tableservice
