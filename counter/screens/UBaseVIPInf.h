// The read-only customer details "VIP详细资料" the counter's member key shows for the bill's member.
#pragma once
#include "core/logic/Db.h"

#include <QDialog>
#include <memory>

namespace counter {

namespace Ui {
class TFrmBaseVIPInf;
}

// Shown modally for one customer (B_Client key). Each value sits in a read-only field
// named "edt" and its column (edtC_ID, edtC_Name, edtSex, edtVTName, edtCarNo, edtTel,
// edtMobile, edtxgtz, edtUseState; in the group gbAccount edtGZMoney, edtdisName,
// edtGZTotal, edtRecordTotal, edtXFTotal, edtZhXFDate, edtYMoney); btnExit ("退出")
// closes. A customer gone meanwhile shows empty fields.
class TFrmBaseVIPInf : public QDialog
{
    Q_OBJECT
public:
    TFrmBaseVIPInf(core::Db& db, qint64 clientKey, QWidget* parent = nullptr);
    ~TFrmBaseVIPInf() override;

private:
    std::unique_ptr<Ui::TFrmBaseVIPInf> ui;
};

} // namespace counter
