/*
 * Collects an approval made of a manager and a reason, by button, card or fingerprint. One panel
 * of buttons serves both lists, and m_mode records which one it shows so that choiceClick can read
 * a click correctly. The approval object keeps the progress; the input paths report to it, and the
 * dialog is accepted once it is satisfied. Focus keeps returning to the card field, because a
 * reader that acts as a keyboard types there.
 */
#include "core/screens/UBaseMemo.h"
#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/screens/CardWaiter.h"
#include "core/screens/UBaseSelTSMemo.h"   // ConfirmByManager
#include "core/screens/ULogin.h"           // TLoginPicture
#include "ui_UBaseMemo.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace core {

// For Quillet the keys are Panel11 and Panel12 in KCset; other programs use panel11 and panel12 in
// set.
ChoiceColors choiceButtonColors(const TZuzOvoPublic& pub)
{
    // Each program's station colours: Quillet's counter keeps its own in "KCset".
    const bool counter = pub.programKind() == ProgramKind::Quillet;
    const QString section = counter ? QStringLiteral("KCset") : QStringLiteral("set");
    const QString key = counter ? QStringLiteral("Panel%1") : QStringLiteral("panel%1");
    return {storedColor(pub.ReadIniValue(QStringLiteral("PosSet"), section, key.arg(11))),
            storedColor(pub.ReadIniValue(QStringLiteral("PosSet"), section, key.arg(12)))};
}

TFrmBaseMemo::TFrmBaseMemo(TZuzOvoPublic& pub, int memoKind, QWidget* parent)
    : StaffCardDialog(pub, parent),
      ui(std::make_unique<Ui::TFrmBaseMemo>()),
      m_approval(pub.db(), approvalOptionsOf(pub.option), memoKind)
{
    ui->setupUi(this);
    btnManager = ui->btnManager;
    btnReason = ui->btnReason;
    btnExit = ui->btnExit;
    // The scroll keys repeat while held (the form sets it).
    btnPrior = ui->btnPrior;
    btnNext = ui->btnNext;
    pnlChoice = ui->pnlChoice;
    m_panel = ui->pnlButtons;
    // A keyboard-wedge reader types into edtCard; one pixel wide, it only holds the focus.
    setUpCardEntry(ui->edtCard, ui->lblCard, ui->imgFinger);
    connect(btnManager, &QPushButton::clicked, this, &TFrmBaseMemo::btnManagerClick);
    connect(btnReason, &QPushButton::clicked, this, &TFrmBaseMemo::btnReasonClick);
    connect(btnExit, &QPushButton::clicked, this, &TFrmBaseMemo::btnExitClick);
    connect(btnPrior, &QPushButton::clicked, this, &TFrmBaseMemo::btnPriorClick);
    connect(btnNext, &QPushButton::clicked, this, &TFrmBaseMemo::btnNextClick);
}

TFrmBaseMemo::~TFrmBaseMemo() = default;

void TFrmBaseMemo::FormShow()
{
    guarded([&] {
        showManagers();
        // With cards only, the manager is identified by the card, so the reasons replace the
        // manager list and the two buttons that switch lists are hidden.
        if (m_approval.cardOnly()) {
            btnManager->hide();
            btnReason->hide();
            showReasons();
            startWaiting();
        }
    });
    edtCard->setFocus();
}

void TFrmBaseMemo::showManagers()
{
    m_mode = 0;
    buildButtons(managerRows(m_pub.db()), QStringLiteral("E_Name"));
}

void TFrmBaseMemo::showReasons()
{
    m_mode = 1;
    buildButtons(memoRows(m_pub.db(), m_approval.memoKind()), QStringLiteral("Memo"));
}

// Replaces the panel's content with one button per row. Object names start again at choice0 with
// every list.
void TFrmBaseMemo::buildButtons(const Rows& rows, const QString& captionField)
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
    // A widget accepts no second layout while it has one, and deleting a layout does not delete
    // its widgets, so the buttons go first and the layout next.
    delete m_panel->layout();
    auto* grid = new QGridLayout(m_panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Whole buttons only: a viewport 4.5 buttons wide gives 4. A width below one button would give
    // 0, and the minimum of 1 keeps the divisions below valid.
    const int perRow = qMax(1, pnlChoice->viewport()->width() / ButtonWidth);
    const ChoiceColors colors = choiceButtonColors(m_pub);
    QString sheet;
    if (colors.button.isValid())
        sheet += QStringLiteral("background-color: %1;").arg(colors.button.name());
    if (colors.font.isValid())
        sheet += QStringLiteral("color: %1;").arg(colors.font.name());
    for (int i = 0; i < rows.size(); ++i) {
        const Row& r = rows.at(i);
        auto* b = new QPushButton(r.text(captionField), m_panel);
        b->setObjectName(QStringLiteral("choice%1").arg(i));
        b->setProperty("tag", r.integer(QStringLiteral("Aut_ID")));
        b->setFixedSize(ButtonWidth, ButtonHeight);
        // Otherwise Enter in the card field could press one of these buttons as the dialog's
        // default.
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);   // the card field keeps the focus
        if (!sheet.isEmpty())
            b->setStyleSheet(sheet);
        connect(b, &QPushButton::clicked, this, &TFrmBaseMemo::choiceClick);
        // With 4 per row, button 6 lands in row 1, column 2, counted from 0.
        grid->addWidget(b, i / perRow, i % perRow);
        m_buttons.append(b);
    }
    pnlChoice->verticalScrollBar()->setValue(0);
}

void TFrmBaseMemo::btnManagerClick()
{
    guarded([&] { showManagers(); });
    edtCard->setFocus();
}

void TFrmBaseMemo::btnReasonClick()
{
    guarded([&] { showReasons(); });
    edtCard->setFocus();
}

void TFrmBaseMemo::btnExitClick()
{
    reject();
}

// Moves by one row of buttons, as btnNextClick does the other way; the scroll bar limits the value
// to its range at both ends.
void TFrmBaseMemo::btnPriorClick()
{
    QScrollBar* bar = pnlChoice->verticalScrollBar();
    bar->setValue(bar->value() - ButtonHeight);
}

void TFrmBaseMemo::btnNextClick()
{
    QScrollBar* bar = pnlChoice->verticalScrollBar();
    bar->setValue(bar->value() + ButtonHeight);
}

void TFrmBaseMemo::choiceClick()
{
    auto* b = qobject_cast<QPushButton*>(sender());
    if (!b)
        return;
    // Copied before the work below, because showManagers destroys the buttons of the current list,
    // this one included.
    const qint64 tag = b->property("tag").toLongLong();
    const QString caption = b->text();
    guarded([&] {
        if (m_mode == 0) {
            Manager m;
            m.Aut_ID = tag;
            m.E_Name = caption;
            // The approval object receives the confirmation as a callback, so it decides whether
            // the manager has to be asked.
            m_approval.pickManager(m, [&] {
                return ConfirmByManager(m_pub.db(), QString::number(tag), caption, this);
            });
        } else if (!m_approval.chooseReason(caption)) {
            // The reason alone did not complete the approval: the title keeps it in view, and the
            // manager list comes back unless only cards count.
            setWindowTitle(caption);
            if (!m_approval.cardOnly())
                showManagers();
        }
        if (m_approval.approved())
            accept();
    });
    // After accept the dialog is hidden, so the focus is restored only while the choice goes on.
    if (isVisible())
        edtCard->setFocus();
}

// Shared by the card field and the reader. A refused card clears the field, so the next one does
// not add to its text.
void TFrmBaseMemo::approveByCard(const QString& text)
{
    guarded([&] {
        // Without TCReadCard no manager list is open, so a card approves nothing.
        if (m_approval.cardOnly() && m_approval.swipeCard(text))
            accept();
        else
            edtCard->clear();
    });
}

void TFrmBaseMemo::edtCardEnter()
{
    const QString text = edtCard->text();
    if (!text.isEmpty())
        approveByCard(text);
}

void TFrmBaseMemo::cardRead(const QString& text)
{
    approveByCard(text);
}

void TFrmBaseMemo::fingerCaptured(const QString& capturedTemplate)
{
    // A capture that arrives after the approval is ignored, so the dialog is not accepted a second
    // time.
    if (!waiter()->fingerReady() || m_approval.approved())
        return;
    guarded([&] {
        if (m_approval.placeFinger(waiter()->finger(), capturedTemplate) == FingerMatch::NoMatch)
            showInfo(QStringLiteral("指纹不匹配，不可以登陆！"));
        // A matching finger does not close the dialog by itself; approved() has the last word.
        if (m_approval.approved())
            accept();
    });
}

} // namespace core
