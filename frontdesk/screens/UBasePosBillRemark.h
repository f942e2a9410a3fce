// The bill note dialog "单注内容": the bill's note composed from stock remark keys or typed.
#pragma once
#include "core/logic/Db.h"

#include <QDialog>

class QLineEdit;

namespace frontdesk {

class TButtonPanel;

// Top bar sbtOK "确定", sbtExit "退出"; pnlRemark, one key per row of B_BillRemrak; bottom
// edtRemark (editable) and sbtErase. A remark key appends its text after ";" (or fills an
// empty note); the same remark may go in twice.
class TFrmBasePosBillRemark : public QDialog
{
    Q_OBJECT
public:
    // `remark` is the bill's current note (XFMaster.Remark).
    TFrmBasePosBillRemark(core::Db& db, const QString& remark, QWidget* parent = nullptr);

    bool confirmed() const { return m_confirmed; }
    QString remark() const;

    TButtonPanel* panel() const { return m_panel; }
    QLineEdit* noteField() const { return m_edit; }

public slots:
    void sbtOKClick();
    void sbtEraseClick();

private:
    TButtonPanel* m_panel = nullptr;
    QLineEdit* m_edit = nullptr;
    bool m_confirmed = false;
};

} // namespace frontdesk
