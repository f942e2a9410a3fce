// Quillet's "作废单据": a saved counter bill found by its number and voided after a manager's approval (layout in UBaseZuoFeiBill.ui).
#pragma once
#include "core/screens/UBase.h"
#include "counter/logic/CounterVoid.h"

#include <memory>

namespace core {
class DataGrid;
class TKeypad;
}

namespace counter {

namespace Ui {
class TFrmBaseZuoFeiBill;
}

// Opens on the newest counter bills not voided. The search field edtBNo takes the keypad's
// keys (key_0 .. key_9, key_00, key_dot) and btnBack removes its last character; btnFind
// "查找" lists the newest bills containing the text (an empty text does nothing). grdBill
// lists them ("单号"); the arrow keys move its current bill wherever the focus is. btnZuoFei
// "作废" voids the current bill once the privilege dialog approves it with a reason, shows
// its number with " 单已经作废！" and closes; btnExit "退出" closes.
class TFrmBaseZuoFeiBill : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseZuoFeiBill(QWidget* parent = nullptr);
    ~TFrmBaseZuoFeiBill() override;

    core::DataGrid* billList() const;

public slots:
    void keyClick(const QString& text);
    void btnBackClick();
    void btnFindClick();
    void btnZuoFeiClick();
    void btnExitClick();

protected:
    void FormShow() override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void showBills(const QList<VoidableBill>& bills);

    std::unique_ptr<Ui::TFrmBaseZuoFeiBill> ui;
    core::TKeypad* m_pad = nullptr;
    bool m_loaded = false;
};

} // namespace counter
