// The employee picker "选择员工": employees at work with their department, filtered by department, role, code or name.
#pragma once
#include "tableservice/logic/TableRoutines.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace core {
class DataGrid;
}

namespace tableservice {

// cbDepart lists the departments ("全部部门" first); sbtAll "全部", sbtManger "经理",
// sbtServer "服务员" filter by role; edtCode and edtName keep the employee whose code or name
// equals the text. Each filter replaces the one before. btnOK "确定(F4)", a double click
// or Enter confirm the current employee; btnClose and Esc close.
class TFrmBaseSelServerMan : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmBaseSelServerMan(core::Db& db, QWidget* parent = nullptr);

    bool confirmed() const { return m_chosen.has_value(); }
    // The chosen employee (Aut_ID, E_ID, E_Name, isManger, isServer, DepName).
    const std::optional<core::Row>& employee() const { return m_chosen; }
    core::DataGrid* grid() const { return m_grid; }
    int shownCount() const { return int(m_shown.size()); }

public slots:
    void btnOKClick();
    void applyFilter(const ServerManFilter& filter);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    core::Rows m_all;
    core::Rows m_shown;
    core::DataGrid* m_grid = nullptr;
    QComboBox* m_depart = nullptr;
    QLineEdit* m_code = nullptr;
    QLineEdit* m_name = nullptr;
    std::optional<core::Row> m_chosen;
};

} // namespace tableservice
