#include "core/screens/UBaseSelTSMemo.h"
#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/screens/CardWaiter.h"
#include "core/screens/UBaseKeyBoard.h"
#include "core/screens/ULogin.h"   // TLoginPicture

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace core {

bool ConfirmByManager(Db& db, const QString& autId, const QString& name, QWidget* parent)
{
    TFrmBaseKeyBoard kb(parent);
    kb.setConfirmation(autId, name, [&db, autId](const QString& typed) {
        bool right = false;
        guarded([&] { right = checkEmployeePassword(db, autId, typed); });
        return right;
    });
    kb.exec();
    return kb.confirmed();
}

TFrmBaseSelTSMemo::TFrmBaseSelTSMemo(TZuzOvoPublic& pub, int memoKind, QWidget* parent)
    : QDialog(parent), m_pub(pub), m_approval(pub.db(), approvalOptionsOf(pub.option), memoKind)
{
    setObjectName(QStringLiteral("FrmBaseSelTSMemo"));
    setWindowTitle(QStringLiteral("特权备注"));
    resize(520, 420);

    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    tsMemo = new QWidget(pcMain);
    tsMemo->setObjectName(QStringLiteral("tsMemo"));
    grdMemo = new QTableWidget(tsMemo);
    grdMemo->setObjectName(QStringLiteral("grdMemo"));
    (new QVBoxLayout(tsMemo))->addWidget(grdMemo);
    tsManager = new QWidget(pcMain);
    tsManager->setObjectName(QStringLiteral("tsManager"));
    grdManager = new QTableWidget(tsManager);
    grdManager->setObjectName(QStringLiteral("grdManager"));
    (new QVBoxLayout(tsManager))->addWidget(grdManager);
    pcMain->addTab(tsMemo, QStringLiteral("  特殊原因  "));
    pcMain->addTab(tsManager, QStringLiteral("  经理允许  "));

    // The card box: a keyboard-wedge reader types the card's text here and ends with Enter.
    edtCard = new QLineEdit(this);
    edtCard->setObjectName(QStringLiteral("edtCard"));
    edtCard->setPlaceholderText(QStringLiteral("点这里刷卡"));
    edtCard->setEchoMode(QLineEdit::Password);
    lblCard = new QLabel(QStringLiteral("请刷卡"), this);
    lblCard->setObjectName(QStringLiteral("lblCard"));
    lblCard->hide();
    imgFinger = new TLoginPicture(this);
    imgFinger->setObjectName(QStringLiteral("imgFinger"));
    imgFinger->setFixedSize(64, 80);
    imgFinger->hide();
    btnOK = new QPushButton(QStringLiteral("确定(F4)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setAutoDefault(false);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(imgFinger);
    bottom->addWidget(edtCard, 1);
    bottom->addWidget(lblCard);
    bottom->addWidget(btnOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pcMain, 1);
    layout->addLayout(bottom);

    m_waiter = new CardWaiter(cardNoticesOf(pub.programKind()), this);
    m_waiter->setPrompt(lblCard);
    m_waiter->setKeyText(pub.option.empCardPWD);
    connect(m_waiter, &CardWaiter::cardRead, this, &TFrmBaseSelTSMemo::cardRead);
    connect(m_waiter, &CardWaiter::fingerCaptured, this, &TFrmBaseSelTSMemo::fingerCaptured);
    connect(btnOK, &QPushButton::clicked, this, &TFrmBaseSelTSMemo::btnOKClick);
    connect(edtCard, &QLineEdit::returnPressed, this, &TFrmBaseSelTSMemo::edtCardEnter);
    for (QTableWidget* grid : {grdMemo, grdManager}) {
        grid->installEventFilter(this);
        connect(grid, &QTableWidget::cellClicked, this, [this] { edtCard->setFocus(); });
        connect(grid, &QTableWidget::cellDoubleClicked, this, &TFrmBaseSelTSMemo::btnOKClick);
    }
}

TFrmBaseSelTSMemo::~TFrmBaseSelTSMemo() = default;

void TFrmBaseSelTSMemo::setManagerOnly()
{
    m_managerOnly = true;
    m_approval.requireManager();
}

void TFrmBaseSelTSMemo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TFrmBaseSelTSMemo::FormShow()
{
    guarded([&] {
        fillCardGrid(grdManager, managerRows(m_pub.db()),
                     {{QStringLiteral("E_ID"), QStringLiteral("编号")},
                      {QStringLiteral("E_Name"), QStringLiteral("姓名")},
                      {QStringLiteral("Sex"), QStringLiteral("性别")},
                      {QStringLiteral("isManger"), QStringLiteral("经理")}},
                     m_pub.option);
        fillCardGrid(grdMemo, memoRows(m_pub.db(), m_approval.memoKind()),
                     {{QStringLiteral("mType"), QStringLiteral("类别")},
                      {QStringLiteral("Memo"), QStringLiteral("特权备注")}},
                     m_pub.option);
        if (m_managerOnly) {
            pcMain->setTabVisible(pcMain->indexOf(tsMemo), false);
            pcMain->setCurrentWidget(tsManager);
        }
        if (m_approval.cardOnly()) {
            pcMain->setTabVisible(pcMain->indexOf(tsManager), false);
            btnOK->hide();
            m_waiter->start();
            m_waiter->startFinger(imgFinger);
        }
    });
    edtCard->setFocus();
}

void TFrmBaseSelTSMemo::done(int r)
{
    m_waiter->stop();
    m_waiter->stopFinger();
    QDialog::done(r);
}

QString TFrmBaseSelTSMemo::currentMemo() const
{
    const int row = grdMemo->currentRow();
    if (m_managerOnly || row < 0 || row >= grdMemo->rowCount())
        return QString();
    return grdMemo->item(row, 1)->text();
}

void TFrmBaseSelTSMemo::btnOKClick()
{
    if (m_approval.cardOnly() && pcMain->currentWidget() == tsManager)
        return;
    guarded([&] {
        if (pcMain->currentWidget() == tsMemo && !m_managerOnly) {
            if (grdMemo->currentRow() < 0)
                return;
            if (!m_approval.chooseReason(currentMemo())) {
                // A manager must approve the reason now.
                setWindowTitle(m_approval.reason());
                if (pcMain->isTabVisible(pcMain->indexOf(tsManager)))
                    pcMain->setCurrentWidget(tsManager);
                edtCard->setFocus();
            }
        } else {
            const int row = grdManager->currentRow();
            if (row < 0)
                return;
            Manager m;
            m.Aut_ID = grdManager->item(row, 0)->data(Qt::UserRole).toLongLong();
            m.E_ID = grdManager->item(row, 0)->text();
            m.E_Name = grdManager->item(row, 1)->text();
            m_approval.pickManager(m, [&] {
                return ConfirmByManager(m_pub.db(), QString::number(m.Aut_ID), m.E_Name, this);
            });
        }
        closeIfApproved();
    });
}

void TFrmBaseSelTSMemo::approveByCard(const QString& text)
{
    guarded([&] {
        // The reason of a card approval is the reason list's current row.
        m_approval.setReason(currentMemo());
        if (!m_approval.swipeCard(text))
            edtCard->clear();
        closeIfApproved();
    });
}

void TFrmBaseSelTSMemo::edtCardEnter()
{
    const QString text = edtCard->text();
    if (!text.isEmpty())
        approveByCard(text);
}

void TFrmBaseSelTSMemo::cardRead(const QString& text)
{
    approveByCard(text);
}

void TFrmBaseSelTSMemo::fingerCaptured(const QString& capturedTemplate)
{
    if (!m_waiter->fingerReady() || m_approval.approved())
        return;
    guarded([&] {
        m_approval.setReason(currentMemo());
        if (m_approval.placeFinger(m_waiter->finger(), capturedTemplate) == FingerMatch::NoMatch)
            showInfo(QStringLiteral("指纹不匹配，不可以登陆！"));
        closeIfApproved();
    });
}

void TFrmBaseSelTSMemo::closeIfApproved()
{
    if (m_approval.approved())
        accept();
}

void TFrmBaseSelTSMemo::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F4) {
        btnOKClick();
        return;
    }
    // Enter belongs to the card box and the lists, not to a default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}

bool TFrmBaseSelTSMemo::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == grdMemo || watched == grdManager)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            pcMain->setCurrentWidget(watched == grdMemo ? tsMemo : tsManager);
            btnOKClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace core
