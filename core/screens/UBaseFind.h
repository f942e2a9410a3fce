// The find dialog over any table, set up by the list's find settings (RepQuery1) and the grid dictionary (layout in UBaseFind.ui).
#pragma once
#include "core/screens/UBase.h"

#include <QString>
#include <QVariant>
#include <memory>

class QWidget;

namespace Ui {
class TFrmBaseFind;
}

namespace core {

class DataGrid;

// Shows every row of the list's table with the table's grid layout and the list's query
// panel; Enter in a panel field narrows the rows to its condition, Esc there clears it.
// "确定", Enter or a double-click on the grid chooses the current row. "列设置" and
// "查询设置" open the column and query settings (administrators); a double-click on the
// panel shows or hides the button bar. Closing stores the grid's layout.
// objectNames: pnlQuery, pnlButtons, gridFind, sbtOK, sbtColSet, sbtQuerySet, sbtClose.
class TFrmBaseFind : public TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseFind(const QString& listId, QWidget* parent = nullptr);
    ~TFrmBaseFind() override;

    bool chosen() const { return m_chosen; }
    // The chosen row's key column (KeyField of the find settings).
    QVariant resultValue() const;
    QString keyField() const { return m_keyField; }
    DataGrid* grid() const { return m_grid; }
    QWidget* queryPanel() const { return m_panel; }
    QWidget* buttonBar() const { return m_buttons; }

public slots:
    void sbtOKClick();
    void sbtColSetClick();
    void sbtQuerySetClick();
    void pnlQueryDblClick();
    void applyQuery();

protected:
    void FormShow() override;
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load();
    void loadRows();
    void watchPanelFields();

    std::unique_ptr<Ui::TFrmBaseFind> ui;
    QString m_id;
    QString m_table;
    QString m_keyField;
    bool m_loaded = false;
    bool m_chosen = false;
    QWidget* m_panel = nullptr;
    QWidget* m_buttons = nullptr;
    DataGrid* m_grid = nullptr;
};

} // namespace core
