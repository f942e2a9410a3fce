// "卡登记": the text of a read-only card swiped on the keyboard-wedge reader kept as the person's card (layout in UBaseOperatorReadCard.ui).
#pragma once
#include "stock/screens/StaffRegistrationScreen.h"

#include <QTimer>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class TFrmBaseOperatorReadCard;
}

namespace stock {

class TFrmBaseOperatorReadCard : public StaffRegistrationScreen
{
    Q_OBJECT
public:
    explicit TFrmBaseOperatorReadCard(QWidget* parent = nullptr);
    ~TFrmBaseOperatorReadCard() override;

    QLabel* lblCard;
    QLineEdit* edtCard;     // masked: a wedge card's text alone logs its owner in
    QPushButton* sbtExit;
    QTimer* tmBlink;

public slots:
    void edtCardEnter();

protected:
    void personOpened() override;
    void done(int r) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::unique_ptr<Ui::TFrmBaseOperatorReadCard> ui;
};

} // namespace stock
