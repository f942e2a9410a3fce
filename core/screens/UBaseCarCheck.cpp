#include "core/screens/UBaseCarCheck.h"
#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/screens/CardWaiter.h"
#include "core/screens/UBaseSelTSMemo.h"
#include "core/screens/ULogin.h"   // TLoginPicture

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace core {

namespace {

const QList<std::pair<QString, QString>> kUserColumns{
    {QStringLiteral("UserID"), QStringLiteral("操作员编号")},
    {QStringLiteral("UName"), QStringLiteral("姓名")},
    {QStringLiteral("isCard"), QStringLiteral("已制卡")},
    {QStringLiteral("isHand1"), QStringLiteral("指纹1")},
    {QStringLiteral("isHand2"), QStringLiteral("指纹2")},
    {QStringLiteral("isHand3"), QStringLiteral("指纹3")}};
const QList<std::pair<QString, QString>> kEmployeeColumns{
    {QStringLiteral("E_ID"), QStringLiteral("编号")},
    {QStringLiteral("E_Name"), QStringLiteral("姓名")},
    {QStringLiteral("Sex"), QStringLiteral("性别")},
    {QStringLiteral("isManger"), QStringLiteral("经理")},
    {QStringLiteral("isCard"), QStringLiteral("已制卡")},
    {QStringLiteral("isHand1"), QStringLiteral("指纹1")},
    {QStringLiteral("isHand2"), QStringLiteral("指纹2")},
    {QStringLiteral("isHand3"), QStringLiteral("指纹3")}};

QTableWidget* listIn(QGroupBox* box, const QString& name)
{
    auto* grid = new QTableWidget(box);
    grid->setObjectName(name);
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    (new QVBoxLayout(box))->addWidget(grid);
    return grid;
}

} // namespace

TFrmBaseCarCheck::TFrmBaseCarCheck(TZuzOvoPublic& pub, QWidget* parent) : QDialog(parent), m_pub(pub)
{
    setObjectName(QStringLiteral("FrmBaseCarCheck"));
    setWindowTitle(QStringLiteral("卡检查"));
    resize(760, 480);

    auto* users = new QGroupBox(QStringLiteral("操作员列表"), this);
    users->setObjectName(QStringLiteral("gbUser"));
    grdUser = listIn(users, QStringLiteral("grdUser"));
    auto* employees = new QGroupBox(QStringLiteral("员工列表"), this);
    employees->setObjectName(QStringLiteral("gbEmployee"));
    grdEmployee = listIn(employees, QStringLiteral("grdEmployee"));

    pmUserClear = new QAction(QStringLiteral("清除登记信息"), grdUser);
    pmUserClear->setObjectName(QStringLiteral("pmUserClear"));
    grdUser->addAction(pmUserClear);
    pmEmployeeClear = new QAction(QStringLiteral("清除登记信息"), grdEmployee);
    pmEmployeeClear->setObjectName(QStringLiteral("pmEmployeeClear"));
    grdEmployee->addAction(pmEmployeeClear);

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
    auto* fingers = new QGroupBox(QStringLiteral("指纹检查"), this);
    fingers->setObjectName(QStringLiteral("rgFinger"));
    rbUser = new QRadioButton(QStringLiteral("检查操作员"), fingers);
    rbUser->setObjectName(QStringLiteral("rbUser"));
    rbUser->setChecked(true);
    rbEmployee = new QRadioButton(QStringLiteral("检查员工"), fingers);
    rbEmployee->setObjectName(QStringLiteral("rbEmployee"));
    auto* fingerRow = new QHBoxLayout(fingers);
    fingerRow->addWidget(rbUser);
    fingerRow->addWidget(rbEmployee);

    auto* lists = new QHBoxLayout;
    lists->addWidget(users, 1);
    lists->addWidget(employees, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(imgFinger);
    bottom->addWidget(edtCard, 1);
    bottom->addWidget(lblCard);
    bottom->addWidget(fingers);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(bottom);

    m_waiter = new CardWaiter(cardNoticesOf(pub.programKind()), this);
    m_waiter->setPrompt(lblCard);
    m_waiter->setKeyText(pub.option.empCardPWD);
    connect(m_waiter, &CardWaiter::cardRead, this, &TFrmBaseCarCheck::cardRead);
    connect(m_waiter, &CardWaiter::fingerCaptured, this, &TFrmBaseCarCheck::fingerCaptured);
    connect(edtCard, &QLineEdit::returnPressed, this, &TFrmBaseCarCheck::edtCardEnter);
    connect(pmUserClear, &QAction::triggered, this, &TFrmBaseCarCheck::pmUserClearClick);
    connect(pmEmployeeClear, &QAction::triggered, this, &TFrmBaseCarCheck::pmEmployeeClearClick);
}

TFrmBaseCarCheck::~TFrmBaseCarCheck() = default;

void TFrmBaseCarCheck::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TFrmBaseCarCheck::FormShow()
{
    guarded([&] {
        showUsers(CardOwnerFilter::All);
        showEmployees(CardOwnerFilter::All);
        if (m_pub.option.TCReadCard) {
            m_waiter->start();
            m_waiter->startFinger(imgFinger);
        }
    });
    edtCard->setFocus();
}

void TFrmBaseCarCheck::done(int r)
{
    m_waiter->stop();
    m_waiter->stopFinger();
    QDialog::done(r);
}

void TFrmBaseCarCheck::showUsers(CardOwnerFilter filter, const QString& value)
{
    fillCardGrid(grdUser, cardCheckOperators(m_pub.db(), filter, value), kUserColumns, m_pub.option);
}

void TFrmBaseCarCheck::showEmployees(CardOwnerFilter filter, const QString& value)
{
    fillCardGrid(grdEmployee, cardCheckEmployees(m_pub.db(), filter, value), kEmployeeColumns,
                 m_pub.option);
}

void TFrmBaseCarCheck::edtCardEnter()
{
    const QString text = edtCard->text();
    if (text.isEmpty())
        return;
    guarded([&] {
        showEmployees(CardOwnerFilter::ByReadCard, text);
        showUsers(CardOwnerFilter::ByReadCard, text);
    });
    edtCard->clear();
}

void TFrmBaseCarCheck::cardRead(const QString& text)
{
    guarded([&] {
        // A Mifare staff card holds the employee's ReadCard or the operator's UserID.
        showEmployees(CardOwnerFilter::ByReadCard, text);
        showUsers(CardOwnerFilter::ByCode, text);
    });
}

void TFrmBaseCarCheck::fingerCaptured(const QString& capturedTemplate)
{
    if (!m_waiter->fingerReady())
        return;
    guarded([&] {
        const bool employees = rbEmployee->isChecked();
        const QString code = fingerOwner(m_pub.db(), m_waiter->finger(), employees, capturedTemplate);
        if (code.isEmpty()) {
            showInfo(QStringLiteral("指纹不匹配，不可以登陆！"));
            return;
        }
        if (employees)
            showEmployees(CardOwnerFilter::ByCode, code);
        else
            showUsers(CardOwnerFilter::ByCode, code);
    });
}

void TFrmBaseCarCheck::pmUserClearClick()
{
    clearCurrent(grdUser, false);
}

void TFrmBaseCarCheck::pmEmployeeClearClick()
{
    clearCurrent(grdEmployee, true);
}

void TFrmBaseCarCheck::clearCurrent(QTableWidget* grid, bool employee)
{
    const int row = grid->currentRow();
    if (row < 0 || row >= grid->rowCount())
        return;
    const qint64 key = grid->item(row, 0)->data(Qt::UserRole).toLongLong();
    guarded([&] {
        // Clearing lets the card or finger of someone else be registered in its place, so a
        // manager approves it first.
        // The approval waits for the card and finger itself meanwhile.
        const bool polling = m_waiter->polling();
        const bool finger = m_waiter->fingerReady();
        m_waiter->stop();
        m_waiter->stopFinger();
        TFrmBaseSelTSMemo approval(m_pub, MemoGift, this);
        approval.setManagerOnly();
        approval.exec();
        if (polling)
            m_waiter->start();
        if (finger)
            m_waiter->startFinger(imgFinger);
        if (!approval.confirmed())
            return;
        clearRegistration(m_pub.db(), employee, key);
        if (employee)
            showEmployees(CardOwnerFilter::All);
        else
            showUsers(CardOwnerFilter::All);
    });
}

void TFrmBaseCarCheck::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}

} // namespace core
