// The table bill's line discount "指定折扣": the rate and its note for one line (layout in UBaseXFPosDiscount.ui).
#pragma once
#include "core/logic/Db.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TFrmBaseXFPosDiscount;
}

namespace tableservice {

// Loads the line of `lineId`; edtdisCount's rate reprices the shown amount as it is typed;
// "保存" needs a note in edtdisMemo (1066 keeps the editor open) and closes; "关闭" discards.
class TFrmBaseXFPosDiscount : public QDialog
{
    Q_OBJECT
public:
    TFrmBaseXFPosDiscount(qint64 lineId, QWidget* parent = nullptr);
    ~TFrmBaseXFPosDiscount() override;

    bool saved() const { return m_saved; }

public slots:
    void btnSaveClick();
    void recompute();

private:
    std::unique_ptr<Ui::TFrmBaseXFPosDiscount> ui;
    qint64 m_lineId = 0;
    core::Row m_line;
    bool m_saved = false;
};

} // namespace tableservice
