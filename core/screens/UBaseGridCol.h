// The column settings "显示列设置" of one grid name in the grid column dictionary (layout in UBaseGridCol.ui).
#pragma once
#include "core/screens/UBase.h"

#include <QList>
#include <QString>
#include <memory>

class QGroupBox;
class QPushButton;
class QWidget;

namespace Ui {
class TFrmBaseGridCol;
}

namespace core {

class Db;
class DataGrid;

// The dit_Grid rows of one name, held until "保存(F4)" writes them all. In normal use only
// rows marked isSet show, without the columns isSet, DataType, Fileld and isReadOnly; a
// double-click on the group box "显示列" switches the design mode, which shows every row
// and column, lets the caption be edited and rows be added and deleted.
// objectNames: gbColumns, gridColumns, pnlNavigator, btnAppend, btnDelete, sbtSave, sbtClose.
class TFrmBaseGridCol : public TFrmBase
{
    Q_OBJECT
public:
    TFrmBaseGridCol(const QString& tableName, Db& dict, QWidget* parent = nullptr);
    ~TFrmBaseGridCol() override;

    bool saved() const { return m_saved; }
    bool designMode() const { return m_design; }
    DataGrid* grid() const { return m_grid; }

public slots:
    void gbColumnsDblClick();
    void btnAppendClick();
    void btnDeleteClick();
    void sbtSaveClick();
    void sbtCloseClick();

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load();
    void showMode();
    bool editAllowed(int row, int col, const QVariant& value);

    std::unique_ptr<Ui::TFrmBaseGridCol> ui;
    QString m_table;
    Db& m_dict;
    bool m_saved = false;
    bool m_design = false;
    bool m_loaded = false;
    QList<qint64> m_deleted;
    QGroupBox* m_box = nullptr;
    DataGrid* m_grid = nullptr;
    QWidget* m_navigator = nullptr;
};

} // namespace core
