// "制作操作员登陆卡": re-keying a Mifare staff card and making it an operator's login card or an employee's approval card (layout in UBaseOperatorCard.ui).
#pragma once
#include "stock/screens/StaffRegistrationScreen.h"

#include <memory>

class QLineEdit;
class QPushButton;

namespace Ui {
class TFrmBaseOperatorCard;
}

namespace stock {

// Operator mode writes the operator's login id onto the card; employee mode reads the
// presented card's text and keeps it as the employee's card. Both use the staff card key.
class TFrmBaseOperatorCard : public StaffRegistrationScreen
{
    Q_OBJECT
public:
    explicit TFrmBaseOperatorCard(QWidget* parent = nullptr);
    ~TFrmBaseOperatorCard() override;

    QLineEdit* edtOldPwd;
    QLineEdit* edtNewPwd;
    QPushButton* sbtInit;
    QPushButton* sbtMake;
    QPushButton* sbtExit;

public slots:
    void sbtInitClick();
    void sbtMakeClick();

protected:
    void personOpened() override;

private:
    std::unique_ptr<Ui::TFrmBaseOperatorCard> ui;
};

} // namespace stock
