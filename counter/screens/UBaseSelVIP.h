// The counter's customer lookup "会员/客户": a customer found by number, identity number, telephone or card, on touch keys.
#pragma once
#include "core/logic/Db.h"

#include <QDialog>
#include <memory>

class QLineEdit;

namespace core {
class TKeypad;
}

namespace counter {

namespace Ui {
class TFrmBaseSelVIP;
}

// Opened by the counter bill's member key; the caller reads found() and client() before
// freeing it. The number field edtNo ("编号": C_ID or CarNo) and the telephone field
// edtTel ("电话": Tel or Mobile): a click in one empties the other. The keypad (key_0 ..
// key_9, key_00, key_dot in pnlKeys, coloured with Panel9/Panel10 of the station) types
// into the telephone field when it has the focus, else into the number field, replacing a
// wholly selected text; btnCancel ("取消") empties that field, btnCard ("刷卡") takes a
// card, btnOK ("确定", also Enter) looks up, btnExit ("退出", also Escape) closes.
class TFrmBaseSelVIP : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmBaseSelVIP(core::Db& db, QWidget* parent = nullptr);
    ~TFrmBaseSelVIP() override;

    bool found() const { return m_found; }
    const core::Row& client() const { return m_client; }
    core::TKeypad* keypad() const { return m_pad; }

    // The card reader; tests give a card text (empty: none read).
    std::function<QString()> readCard;

public slots:
    void btnOKClick();
    void btnCancelClick();
    void btnCardClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QLineEdit* typingField() const;

    std::unique_ptr<Ui::TFrmBaseSelVIP> ui;
    core::Db& m_db;
    core::TKeypad* m_pad = nullptr;
    core::Row m_client;
    bool m_found = false;
    bool m_telLast = false;
};

} // namespace counter
