// The bill note dialog "单注内容": the bill's note composed from stock remark keys or typed.
#pragma once
#include "core/logic/Db.h"

#include "core/screens/UBase.h"

#include <memory>

class QLineEdit;

namespace frontdesk {

namespace Ui {
class TFrmBasePosBillRemark;
}

class TButtonPanel;

// Layout in UBasePosBillRemark.ui. Top bar sbtOK "确定", sbtExit "退出"; pnlRemark, one key per row of B_BillRemrak; bottom
// sbtUp, sbtDown (the panel scrolls while held), edtRemark (editable) and sbtErase. A remark key appends its text after ";" (or fills an
// empty note); the same remark may go in twice.
class TFrmBasePosBillRemark : public core::TFrmBase
{
    Q_OBJECT
public:
    // `remark` is the bill's current note (XFMaster.Remark).
    TFrmBasePosBillRemark(core::Db& db, const QString& remark, QWidget* parent = nullptr);
    ~TFrmBasePosBillRemark() override;

    bool confirmed() const { return m_confirmed; }
    QString remark() const;

    TButtonPanel* panel() const { return m_panel; }
    QLineEdit* noteField() const { return m_edit; }

public slots:
    void sbtOKClick();
    void sbtEraseClick();

private:
    std::unique_ptr<Ui::TFrmBasePosBillRemark> ui;
    TButtonPanel* m_panel = nullptr;
    QLineEdit* m_edit = nullptr;
    bool m_confirmed = false;
};

} // namespace frontdesk
