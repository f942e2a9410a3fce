/*
 * Gathers one approval for a privileged change from four kinds of input: a picked reason, a
 * manager picked from a list who types his password, a card, or a finger. Every route hands its
 * input to m_approval, which holds the verdict, and then calls closeIfApproved, which accepts the
 * dialog once approval is there. The widgets keep no verdict of their own. setManagerOnly has to
 * be called before the dialog is shown, because FormShow hides the reason page according to that
 * flag.
 */
#include "core/screens/UBaseSelTSMemo.h"
#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/screens/CardWaiter.h"
#include "core/screens/UBaseKeyBoard.h"
#include "core/screens/ULogin.h"   // TLoginPicture
#include "ui_UBaseSelTSMemo.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

namespace core {

// The keyboard gets the check as a callback and runs it on the typed text. The result starts as
// false, so a check that throws inside guarded counts as a wrong password. The keyboard is local,
// so the callback's reference to db does not outlive this call.
bool ConfirmByManager(Db& db, const QString& autId, const QString& name, QWidget* parent)
{
    TFrmBaseKeyBoard kb(parent);
    kb.setConfirmation(autId, name, [&db, autId](const QString& typed) {
        bool right = false;
        guarded([&] { right = checkEmployeePassword(db, autId, typed); });
        return right;
    });
    // The result of exec() is not used: only the keyboard's own confirmed() tells a right password
    // from a plain close.
    kb.exec();
    return kb.confirmed();
}

TFrmBaseSelTSMemo::TFrmBaseSelTSMemo(TZuzOvoPublic& pub, int memoKind, QWidget* parent)
    : StaffCardDialog(pub, parent),
      ui(std::make_unique<Ui::TFrmBaseSelTSMemo>()),
      m_approval(pub.db(), approvalOptionsOf(pub.option), memoKind)
{
    ui->setupUi(this);
    pcMain = ui->pcMain;
    tsMemo = ui->tsMemo;
    grdMemo = ui->grdMemo;
    tsManager = ui->tsManager;
    grdManager = ui->grdManager;
    btnOK = ui->btnOK;
    // The card box: a keyboard-wedge reader types the card's text here and ends with Enter.
    setUpCardEntry(ui->edtCard, ui->lblCard, ui->imgFinger);
    connect(btnOK, &QPushButton::clicked, this, &TFrmBaseSelTSMemo::btnOKClick);
    // A keyboard-wedge reader types into whatever has the focus, so a click in either list gives
    // it back to the card box. The event filter is there to catch Enter in the lists.
    for (QTableWidget* grid : {grdMemo, grdManager}) {
        grid->installEventFilter(this);
        connect(grid, &QTableWidget::cellClicked, this, [this] { edtCard->setFocus(); });
        connect(grid, &QTableWidget::cellDoubleClicked, this, &TFrmBaseSelTSMemo::btnOKClick);
    }
}

TFrmBaseSelTSMemo::~TFrmBaseSelTSMemo() = default;

// Both steps are needed: the flag steers the pages and empties currentMemo, while requireManager
// changes the rule inside m_approval.
void TFrmBaseSelTSMemo::setManagerOnly()
{
    m_managerOnly = true;
    m_approval.requireManager();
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
        // With card-only approval a manager cannot be picked by hand, so his page and the button
        // go and the dialog waits for the reader instead.
        if (m_approval.cardOnly()) {
            pcMain->setTabVisible(pcMain->indexOf(tsManager), false);
            btnOK->hide();
            startWaiting();
        }
    });
    // Stands outside guarded, so the card box has the focus even when filling the lists failed.
    edtCard->setFocus();
}

// Column 1 is the memo text, following the column order given to fillCardGrid in FormShow. Without
// a current row, or in manager-only mode, the reason is empty.
QString TFrmBaseSelTSMemo::currentMemo() const
{
    const int row = grdMemo->currentRow();
    if (m_managerOnly || row < 0 || row >= grdMemo->rowCount())
        return QString();
    return grdMemo->item(row, 1)->text();
}

void TFrmBaseSelTSMemo::btnOKClick()
{
    // F4 reaches this method even while the button is hidden, so the rule is checked here again.
    if (m_approval.cardOnly() && pcMain->currentWidget() == tsManager)
        return;
    guarded([&] {
        if (pcMain->currentWidget() == tsMemo && !m_managerOnly) {
            if (grdMemo->currentRow() < 0)
                return;
            if (!m_approval.chooseReason(currentMemo())) {
                // A manager must approve the reason now.
                setWindowTitle(m_approval.reason());
                // If the manager page is hidden, the reason page stays in front and the dialog
                // waits for a card.
                if (pcMain->isTabVisible(pcMain->indexOf(tsManager)))
                    pcMain->setCurrentWidget(tsManager);
                edtCard->setFocus();
            }
        } else {
            const int row = grdManager->currentRow();
            if (row < 0)
                return;
            Manager m;
            // The first cell shows E_ID as its text and carries the key Aut_ID in its user data;
            // the password check needs the key.
            m.Aut_ID = grdManager->item(row, 0)->data(Qt::UserRole).toLongLong();
            m.E_ID = grdManager->item(row, 0)->text();
            m.E_Name = grdManager->item(row, 1)->text();
            // The password step goes in as a callback, so m_approval decides whether it is run.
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
        // A refused card's text is removed; otherwise the next swipe would be typed onto the end
        // of it.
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
    // Once approval stands, a further finger must not change it.
    if (!waiter()->fingerReady() || m_approval.approved())
        return;
    guarded([&] {
        m_approval.setReason(currentMemo());
        // Only NoMatch gets a message; any other result goes on to closeIfApproved without one.
        if (m_approval.placeFinger(waiter()->finger(), capturedTemplate) == FingerMatch::NoMatch)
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
    StaffCardDialog::keyPressEvent(event);
}

bool TFrmBaseSelTSMemo::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == grdMemo || watched == grdManager)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // btnOKClick chooses its branch by the current page, so the page of the list that got
            // Enter is made current first.
            pcMain->setCurrentWidget(watched == grdMemo ? tsMemo : tsManager);
            btnOKClick();
            return true;
        }
    }
    return StaffCardDialog::eventFilter(watched, event);
}

} // namespace core
