// The bill remark picker "单注": stored phrases appended to the remark text.
#pragma once
#include "core/logic/Db.h"

#include <QDialog>

class QLineEdit;

namespace core {
class DataGrid;
}

namespace tableservice {

// grdRemark lists the phrases of B_BillRemrak; a double click or Enter appends the current
// phrase to edtRemark (separated by ";"); btnOK "确定" takes the current phrase when the box
// is empty and confirms; btnCancel "取消" empties the box; btnClose "关闭" closes.
class TFrmSelBillRemark : public QDialog
{
    Q_OBJECT
public:
    TFrmSelBillRemark(core::Db& db, QWidget* parent = nullptr);

    bool confirmed() const { return m_confirmed; }
    QString remark() const;
    QLineEdit* box() const { return m_edit; }
    core::DataGrid* grid() const { return m_grid; }

public slots:
    void appendCurrent();
    void btnOKClick();
    void btnCancelClick();

private:
    QString currentPhrase() const;

    core::DataGrid* m_grid = nullptr;
    QLineEdit* m_edit = nullptr;
    bool m_confirmed = false;
};

} // namespace tableservice
