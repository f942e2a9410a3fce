#include "core/screens/UBaseMemo.h"
#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/screens/CardWaiter.h"
#include "core/screens/UBaseSelTSMemo.h"   // ConfirmByManager
#include "core/screens/ULogin.h"           // TLoginPicture

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace core {

ChoiceColors choiceButtonColors(const TZuzOvoPublic& pub)
{
    // Quillet keeps its station settings in another section, but these two it reads here too.
    const QString section = QStringLiteral("set");
    return {storedColor(pub.ReadIniValue(QStringLiteral("PosSet"), section, QStringLiteral("panel11"))),
            storedColor(pub.ReadIniValue(QStringLiteral("PosSet"), section, QStringLiteral("panel12")))};
}

TFrmBaseMemo::TFrmBaseMemo(TZuzOvoPublic& pub, int memoKind, QWidget* parent)
    : QDialog(parent), m_pub(pub), m_approval(pub.db(), approvalOptionsOf(pub.option), memoKind)
{
    setObjectName(QStringLiteral("FrmBaseMemo"));
    setWindowTitle(QStringLiteral("特权备注"));
    resize(600, 440);

    auto makeButton = [this](const QString& name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        b->setMinimumHeight(48);
        return b;
    };
    btnManager = makeButton(QStringLiteral("btnManager"), QStringLiteral("经理允许"));
    btnReason = makeButton(QStringLiteral("btnReason"), QStringLiteral("特殊原因"));
    btnExit = makeButton(QStringLiteral("btnExit"), QStringLiteral("退出"));
    btnPrior = makeButton(QStringLiteral("btnPrior"), QStringLiteral("▲"));
    btnNext = makeButton(QStringLiteral("btnNext"), QStringLiteral("▼"));
    // Held down, the scroll keys repeat.
    for (QPushButton* b : {btnPrior, btnNext}) {
        b->setAutoRepeat(true);
        b->setAutoRepeatDelay(300);
        b->setAutoRepeatInterval(100);
    }

    pnlChoice = new QScrollArea(this);
    pnlChoice->setObjectName(QStringLiteral("pnlChoice"));
    pnlChoice->setWidgetResizable(true);
    pnlChoice->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pnlChoice->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_panel = new QWidget;
    m_panel->setObjectName(QStringLiteral("pnlButtons"));
    pnlChoice->setWidget(m_panel);

    // A keyboard-wedge reader types here; one pixel wide, it only holds the focus.
    edtCard = new QLineEdit(this);
    edtCard->setObjectName(QStringLiteral("edtCard"));
    edtCard->setFixedSize(1, 1);
    lblCard = new QLabel(QStringLiteral("请刷卡"), this);
    lblCard->setObjectName(QStringLiteral("lblCard"));
    lblCard->hide();
    imgFinger = new TLoginPicture(this);
    imgFinger->setObjectName(QStringLiteral("imgFinger"));
    imgFinger->setFixedSize(64, 80);
    imgFinger->hide();

    auto* top = new QHBoxLayout;
    top->addWidget(btnManager);
    top->addWidget(btnReason);
    top->addStretch(1);
    top->addWidget(lblCard);
    top->addWidget(imgFinger);
    top->addWidget(btnExit);
    auto* scroll = new QVBoxLayout;
    scroll->addWidget(btnPrior);
    scroll->addStretch(1);
    scroll->addWidget(btnNext);
    auto* middle = new QHBoxLayout;
    middle->addWidget(pnlChoice, 1);
    middle->addLayout(scroll);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addWidget(edtCard);

    m_waiter = new CardWaiter(cardNoticesOf(pub.programKind()), this);
    m_waiter->setPrompt(lblCard);
    m_waiter->setKeyText(pub.option.empCardPWD);
    connect(m_waiter, &CardWaiter::cardRead, this, &TFrmBaseMemo::cardRead);
    connect(m_waiter, &CardWaiter::fingerCaptured, this, &TFrmBaseMemo::fingerCaptured);
    connect(btnManager, &QPushButton::clicked, this, &TFrmBaseMemo::btnManagerClick);
    connect(btnReason, &QPushButton::clicked, this, &TFrmBaseMemo::btnReasonClick);
    connect(btnExit, &QPushButton::clicked, this, &TFrmBaseMemo::btnExitClick);
    connect(btnPrior, &QPushButton::clicked, this, &TFrmBaseMemo::btnPriorClick);
    connect(btnNext, &QPushButton::clicked, this, &TFrmBaseMemo::btnNextClick);
    connect(edtCard, &QLineEdit::returnPressed, this, &TFrmBaseMemo::edtCardEnter);
}

TFrmBaseMemo::~TFrmBaseMemo() = default;

void TFrmBaseMemo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TFrmBaseMemo::FormShow()
{
    guarded([&] {
        showManagers();
        if (m_approval.cardOnly()) {
            btnManager->hide();
            btnReason->hide();
            showReasons();
            m_waiter->startFinger(imgFinger);
            m_waiter->start();
        }
    });
    edtCard->setFocus();
}

void TFrmBaseMemo::done(int r)
{
    m_waiter->stop();
    m_waiter->stopFinger();
    QDialog::done(r);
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

void TFrmBaseMemo::buildButtons(const Rows& rows, const QString& captionField)
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
    delete m_panel->layout();
    auto* grid = new QGridLayout(m_panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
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
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);   // the card field keeps the focus
        if (!sheet.isEmpty())
            b->setStyleSheet(sheet);
        connect(b, &QPushButton::clicked, this, &TFrmBaseMemo::choiceClick);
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
    const qint64 tag = b->property("tag").toLongLong();
    const QString caption = b->text();
    guarded([&] {
        if (m_mode == 0) {
            Manager m;
            m.Aut_ID = tag;
            m.E_Name = caption;
            m_approval.pickManager(m, [&] {
                return ConfirmByManager(m_pub.db(), QString::number(tag), caption, this);
            });
        } else if (!m_approval.chooseReason(caption)) {
            setWindowTitle(caption);
            if (!m_approval.cardOnly())
                showManagers();
        }
        if (m_approval.approved())
            accept();
    });
    if (isVisible())
        edtCard->setFocus();
}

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
    if (!m_waiter->fingerReady() || m_approval.approved())
        return;
    guarded([&] {
        if (m_approval.placeFinger(m_waiter->finger(), capturedTemplate) == FingerMatch::NoMatch)
            showInfo(QStringLiteral("指纹不匹配，不可以登陆！"));
        if (m_approval.approved())
            accept();
    });
}

} // namespace core
