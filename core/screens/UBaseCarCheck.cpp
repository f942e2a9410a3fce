/*
 * Finds the owner of a card or finger by narrowing two grids, operators and employees, and clears
 * the registration of a chosen row. Card text, staff cards and captured fingers each arrive in
 * their own handler, which calls showUsers, showEmployees or both with a filter; these query
 * afresh and refill the grid. Clearing goes through clearCurrent, which pauses the card and finger
 * waiting while a manager approves and then shows the whole list again.
 */
#include "core/screens/UBaseCarCheck.h"
#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/screens/CardWaiter.h"
#include "core/screens/UBaseSelTSMemo.h"
#include "core/screens/ULogin.h"   // TLoginPicture
#include "ui_UBaseCarCheck.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>

namespace core {

namespace {

// Each pair is a field name and the heading shown for it, in column order.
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

} // namespace

TFrmBaseCarCheck::TFrmBaseCarCheck(TZuzOvoPublic& pub, QWidget* parent)
    : StaffCardDialog(pub, parent), ui(std::make_unique<Ui::TFrmBaseCarCheck>())
{
    ui->setupUi(this);
    grdUser = ui->grdUser;
    grdEmployee = ui->grdEmployee;
    rbUser = ui->rbUser;
    rbEmployee = ui->rbEmployee;
    pmUserClear = ui->pmUserClear;
    pmEmployeeClear = ui->pmEmployeeClear;
    // The card field, its label and the finger picture are handed to the base class, which
    // declares the edtCard and imgFinger used below.
    setUpCardEntry(ui->edtCard, ui->lblCard, ui->imgFinger);
    connect(pmUserClear, &QAction::triggered, this, &TFrmBaseCarCheck::pmUserClearClick);
    connect(pmEmployeeClear, &QAction::triggered, this, &TFrmBaseCarCheck::pmEmployeeClearClick);
}

// Defined here because unique_ptr needs the complete Ui class to delete it, and the header only
// declares that class.
TFrmBaseCarCheck::~TFrmBaseCarCheck() = default;

void TFrmBaseCarCheck::FormShow()
{
    // Both full lists are loaded before the waiting starts, so a card read early narrows lists
    // that are already there.
    guarded([&] {
        showUsers(CardOwnerFilter::All);
        showEmployees(CardOwnerFilter::All);
        if (m_pub.option.TCReadCard)
            startWaiting();
    });
    // A keyboard-wedge reader types into whichever control has the focus, so the card field must
    // have it.
    edtCard->setFocus();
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
    // Emptied after each search, so the next swipe does not append to the previous card's text.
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
    if (!waiter()->fingerReady())
        return;
    guarded([&] {
        // The radio button decides both whose fingers are compared and which grid is narrowed; the
        // other grid keeps its rows. Without a match neither grid changes.
        const bool employees = rbEmployee->isChecked();
        const QString code = fingerOwner(m_pub.db(), waiter()->finger(), employees, capturedTemplate);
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
    // currentRow is -1 when nothing is selected, and item() would then return null.
    if (row < 0 || row >= grid->rowCount())
        return;
    // The record's key sits in the first column's UserRole data, not in its visible text, so
    // whatever fills the grid must put it there. It is read before the approval opens, so the row
    // being cleared is settled by then.
    const qint64 key = grid->item(row, 0)->data(Qt::UserRole).toLongLong();
    guarded([&] {
        // Clearing lets the card or finger of someone else be registered in its place, so a
        // manager approves it first.
        // The approval waits for the card and finger itself meanwhile.
        const bool polling = waiter()->polling();
        // Both states are noted before stopping, so that only what was running is started again.
        const bool finger = waiter()->fingerReady();
        waiter()->stop();
        waiter()->stopFinger();
        TFrmBaseSelTSMemo approval(m_pub, MemoGift, this);
        approval.setManagerOnly();
        approval.exec();
        // Resumed before the answer is looked at, so a refused approval also leaves the dialog
        // waiting for cards and fingers as before.
        if (polling)
            waiter()->start();
        if (finger)
            waiter()->startFinger(imgFinger);
        if (!approval.confirmed())
            return;
        clearRegistration(m_pub.db(), employee, key);
        // Reloads the full list, which drops any narrowing and shows the cleared row's new state.
        if (employee)
            showEmployees(CardOwnerFilter::All);
        else
            showUsers(CardOwnerFilter::All);
    });
}

void TFrmBaseCarCheck::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter end here and are not passed to the base class.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    StaffCardDialog::keyPressEvent(event);
}

} // namespace core
