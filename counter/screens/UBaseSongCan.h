// The delivery address entry "送餐地址输入": the caller's telephone, address and form of address, filled from the number's last delivery or the telephone book, on touch keys.
#pragma once
#include "core/logic/Db.h"
#include "counter/logic/DeliveryOrder.h"

#include <QDialog>
#include <functional>
#include <memory>

class QLineEdit;

namespace core {
class TKeypad;
}

namespace counter {

namespace Ui {
class TFrmBaseSongCan;
}

// Opened by the counter bill's "送餐" on a bill with lines, with the phone box's number;
// the caller reads confirmed() and fields() before freeing it. The fields edtTel ("电话"),
// edtAddress ("地址") and edtName ("称呼", btnSurname beside it opens the surname picker);
// the top bar btnOK ("确定下单"), btnExit ("退出", also Escape), btnPageUp and btnPageDown
// (the address buttons by views of 36) and btnBack (erases the focused field's last
// character). The pages of pcPages: tsAddress "常用地址字典" (a button per stock address,
// "addr_<Aut_ID>", 6 by 6, in Panel11/Panel12 of the station) and tsKeys "字母数字键盘" (padKeys:
// key_a .. key_z typing capitals, key_space, key_0 .. key_9, key_dot). Entering the
// telephone field shows the keys, entering the address the addresses; leaving the telephone
// field (Tab, Enter or a click elsewhere) fills an empty address from the number.
class TFrmBaseSongCan : public QDialog
{
    Q_OBJECT
public:
    TFrmBaseSongCan(core::Db& db, const QString& tel, QWidget* parent = nullptr);
    ~TFrmBaseSongCan() override;

    // Puts a delivery's three fields in place of what the opening found (a reloaded order).
    void setFields(const DeliveryFields& fields);

    bool confirmed() const { return m_confirmed; }
    DeliveryFields fields() const;
    core::TKeypad* keypad() const { return m_pad; }
    int addressPage() const { return m_page; }

    // The surname picker: the surname followed by "先生" or "女士", empty for none (tests
    // replace it).
    std::function<QString()> chooseSurname;

public slots:
    void btnOKClick();
    void btnBackClick();
    void btnSurnameClick();
    void pageAddresses(int step);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void showAddressButtons();
    void telephoneLeft();
    QLineEdit* typingField() const;

    std::unique_ptr<Ui::TFrmBaseSongCan> ui;
    core::Db& m_db;
    core::TKeypad* m_pad = nullptr;
    core::Rows m_addresses;
    int m_page = 0;
    QLineEdit* m_field = nullptr;
    bool m_confirmed = false;
};

} // namespace counter
