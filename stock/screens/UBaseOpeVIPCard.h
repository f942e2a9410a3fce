// "制造会员卡": preparing a Mifare card with the member cards' key and writing a member's key onto it.
#pragma once
#include "core/screens/UBase.h"

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class TFrmBaseOpeVIPCard;
}

namespace stock {

// The customer file opens the dialog under this key of the dispatcher's registry; no menu
// function uses the number.
inline constexpr int kScreenOpeVIPCard = 6101001;

// Given the member's card number; without such a member it says 1196 and closes. The card
// carries the member's row key as text, which then becomes the member's card text.
class TFrmBaseOpeVIPCard : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseOpeVIPCard(QWidget* parent = nullptr);
    ~TFrmBaseOpeVIPCard() override;

    QString C_ID;

    QLineEdit* edtOldPwd;
    QLineEdit* edtCardPwd;   // the key text, masked
    QPushButton* sbtInit;
    QPushButton* sbtMake;
    QPushButton* sbtExit;

public slots:
    void sbtInitClick();
    void sbtMakeClick();

protected:
    void FormShow() override;

private:
    std::unique_ptr<Ui::TFrmBaseOpeVIPCard> ui;
    QString m_key;
    qint64 m_member = 0;
    bool m_opened = false;
};

} // namespace stock
