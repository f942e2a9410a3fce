#include "stock/screens/UBaseOperatorReadCard.h"

#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/screens/GolPub.h"
#include "ui_UBaseOperatorReadCard.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace stock {

TFrmBaseOperatorReadCard::TFrmBaseOperatorReadCard(QWidget* parent)
    : StaffRegistrationScreen(parent), ui(std::make_unique<Ui::TFrmBaseOperatorReadCard>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseOperatorReadCard"));
    lblCard = ui->lblCard;
    edtCard = ui->edtCard;
    sbtExit = ui->sbtExit;
    tmBlink = new QTimer(this);
    tmBlink->setObjectName(QStringLiteral("tmBlink"));
    tmBlink->setInterval(500);
    connect(tmBlink, &QTimer::timeout, this, [this] { lblCard->setVisible(!lblCard->isVisible()); });
    connect(edtCard, &QLineEdit::returnPressed, this, &TFrmBaseOperatorReadCard::edtCardEnter);
    connect(sbtExit, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmBaseOperatorReadCard::~TFrmBaseOperatorReadCard() = default;

void TFrmBaseOperatorReadCard::personOpened()
{
    tmBlink->start();
    edtCard->setFocus();
}

void TFrmBaseOperatorReadCard::done(int r)
{
    tmBlink->stop();
    StaffRegistrationScreen::done(r);
}

void TFrmBaseOperatorReadCard::keyPressEvent(QKeyEvent* e)
{
    // The reader ends every swipe with Enter: the box keeps the focus for the next one
    // instead of passing it on as Enter does elsewhere.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && focusWidget() == edtCard) {
        e->accept();
        return;
    }
    StaffRegistrationScreen::keyPressEvent(e);
}

void TFrmBaseOperatorReadCard::edtCardEnter()
{
    const QString text = edtCard->text();
    if (text.isEmpty() || !m_person)
        return;
    // The box is emptied whatever happens: a refused card is swiped again, not edited.
    edtCard->clear();
    const bool stored = core::guarded([&] { storeReadCard(core::golPub().db(), *m_person, text); });
    if (!stored)
        return;
    core::showInfo(QStringLiteral("只读卡登记成功！"));
    accept();
}

} // namespace stock
