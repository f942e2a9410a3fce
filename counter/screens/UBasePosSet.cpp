/*
 * Fills the station settings dialog from the stored counter settings, lets the operator edit them,
 * and writes them back in one go on confirmation. On show, the stored values are read and spread
 * over the controls; on OK, the controls are gathered into a fresh settings object, which is
 * written before the dialog closes. Colours are the exception to reading the controls: the working
 * values live in m_colours, and the panels merely display them. On/off switches are matched to
 * check boxes by object name, so the form and the switch table must agree.
 */
#include "counter/screens/UBasePosSet.h"
#include "ui_UBasePosSet.h"

#include "core/logic/Guard.h"
#include "core/screens/QtPrompter.h"
#include "frontdesk/screens/TouchKit.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>

namespace counter {

TFrmBasePosSet::TFrmBasePosSet(QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBasePosSet>())
{
    ui->setupUi(this);
    frontdesk::applyTouchFont(this, 14);
    ui->cbTitle->addItems(frontdesk::themeChoices());
    ui->cbMoneyBox->addItems(frontdesk::drawerChoices());
    ui->cbPrint->addItems(receiptChoices());
    ui->cbKMonitor->addItems(counterDisplayChoices());
    ui->cbKMonitorPort->addItems(frontdesk::portChoices());
    // Position in this array is the colour index used everywhere else: Panel1 is index 0 and
    // Panel12 is index 11, in step with m_colours and the settings' Panel array. Reordering the
    // list would store colours under the wrong key.
    m_panels = {ui->Panel1, ui->Panel2, ui->Panel3, ui->Panel4, ui->Panel5, ui->Panel6,
                ui->Panel7, ui->Panel8, ui->Panel9, ui->Panel10, ui->Panel11, ui->Panel12};
    // QLabel has no double-click signal, so the dialog watches the labels through eventFilter.
    for (QLabel* p : m_panels)
        p->installEventFilter(this);
    // The station number moves by its arrows only.
    if (auto* edit = ui->seKCsetPosIndex->findChild<QLineEdit*>())
        edit->setReadOnly(true);

    connect(ui->btnOK, &QPushButton::clicked, this, &TFrmBasePosSet::btnOKClick);
    connect(ui->btnExit, &QPushButton::clicked, this, &TFrmBasePosSet::btnExitClick);
    connect(ui->sbtFile, &QPushButton::clicked, this, &TFrmBasePosSet::sbtFileClick);
    connect(ui->cbMoneyBox, &QComboBox::currentIndexChanged, this, &TFrmBasePosSet::cbMoneyBoxChange);
    // The size arrows have nowhere to go but back to the default.
    for (QToolButton* b : {ui->tbWidthUp, ui->tbWidthDown})
        connect(b, &QToolButton::clicked, this, [this] { ui->edButtonWidth->setText(QStringLiteral("0")); });
    for (QToolButton* b : {ui->tbHeightUp, ui->tbHeightDown})
        connect(b, &QToolButton::clicked, this, [this] { ui->edButtonHeight->setText(QStringLiteral("0")); });
}

TFrmBasePosSet::~TFrmBasePosSet() = default;

void TFrmBasePosSet::FormShow()
{
    core::TFrmBase::FormShow();
    core::guarded([&] {
        ui->pcSet->setCurrentIndex(0);
        fill(readCounterSettings());
    });
}

// Also sets m_colours, which gathered() later returns, so it has to run before the first save.
void TFrmBasePosSet::fill(const CounterSettings& s)
{
    ui->cbTitle->setCurrentIndex(s.title);
    ui->cbMoneyBox->setCurrentIndex(s.MoneyBox);
    ui->cbPrint->setCurrentIndex(s.print);
    ui->cbKMonitor->setCurrentIndex(s.KMonitor);
    ui->cbKMonitorPort->setCurrentIndex(s.KMonitorPort);
    ui->edMoneyBoxFile->setText(s.MoneyBoxFile);
    for (int i = 0; i < frontdesk::kColourKeys; ++i) {
        m_colours[i] = s.Panel[i];
        showColour(i);
    }
    ui->edButtonWidth->setText(QString::number(s.KCsetButtonWidth));
    ui->edButtonHeight->setText(QString::number(s.KCsetButtonHeight));
    ui->seKCsetPosIndex->setValue(s.KCsetPosIndex);
    // Called directly because currentIndexChanged is not emitted when the stored index equals the
    // one already selected; without it the path field could keep the wrong visibility.
    cbMoneyBoxChange(ui->cbMoneyBox->currentIndex());
    // Each switch pairs a key with a pointer to a bool member. The key prefixed with "cbx" is the
    // check box's object name, and a switch with no such box is passed over.
    for (const CounterSwitch& k : counterSwitches())
        if (auto* box = findChild<QCheckBox*>(QStringLiteral("cbx") + QString::fromLatin1(k.key)))
            box->setChecked(s.*(k.field));
}

void TFrmBasePosSet::showColour(int panel)
{
    // Starts from the label's own palette so that only the Window colour changes and its other
    // roles stay as they are.
    QPalette pal = m_panels[panel]->palette();
    pal.setColor(QPalette::Window, frontdesk::colorFromWin(m_colours[panel]));
    m_panels[panel]->setPalette(pal);
}

CounterSettings TFrmBasePosSet::gathered() const
{
    CounterSettings s;
    s.title = ui->cbTitle->currentIndex();
    s.MoneyBox = ui->cbMoneyBox->currentIndex();
    s.print = ui->cbPrint->currentIndex();
    s.KMonitor = ui->cbKMonitor->currentIndex();
    s.KMonitorPort = ui->cbKMonitorPort->currentIndex();
    s.MoneyBoxFile = frontdesk::drawerProgramPath(ui->edMoneyBoxFile->text());
    // The size fields are free text, so they are parsed with 0 and kSizeMax as bounds; 0 is also
    // what the arrow buttons put back.
    s.KCsetButtonWidth = frontdesk::parseSettingNumber(QStringLiteral("出品按钮宽"), ui->edButtonWidth->text(), 0,
                                                       frontdesk::kSizeMax);
    s.KCsetButtonHeight = frontdesk::parseSettingNumber(QStringLiteral("出品按钮高"), ui->edButtonHeight->text(), 0,
                                                        frontdesk::kSizeMax);
    s.KCsetPosIndex = ui->seKCsetPosIndex->value();
    // Kept as the file holds it: no screen edits it.
    s.KCsetTypeHeight = readCounterSettings().KCsetTypeHeight;
    s.Panel = m_colours;
    for (const CounterSwitch& k : counterSwitches())
        if (auto* box = findChild<QCheckBox*>(QStringLiteral("cbx") + QString::fromLatin1(k.key)))
            s.*(k.field) = box->isChecked();
    return s;
}

void TFrmBasePosSet::btnOKClick()
{
    core::guarded([&] {
        // The argument is evaluated first, so a rejected number throws before the write begins. An
        // exception from either call also skips accept(), leaving the dialog open with the entries
        // intact.
        writeCounterSettings(gathered());
        accept();
    });
}

void TFrmBasePosSet::btnExitClick()
{
    reject();
}

void TFrmBasePosSet::sbtFileClick()
{
    const QString chosen = core::askFile(core::Prompter::FileMode::Open, QString(), {}, QStringLiteral("Open file"));
    // An empty result leaves the present path alone. A chosen one goes through the same
    // drawerProgramPath conversion that gathered() applies to typed text.
    if (!chosen.isEmpty())
        ui->edMoneyBoxFile->setText(frontdesk::drawerProgramPath(chosen));
}

void TFrmBasePosSet::cbMoneyBoxChange(int index)
{
    // The path stays as typed while hidden and is written with the rest.
    const bool program = index == frontdesk::kDrawerProgram;
    ui->edMoneyBoxFile->setVisible(program);
    ui->sbtFile->setVisible(program);
}

void TFrmBasePosSet::PanelDblClick(int panel)
{
    if (panel < 0 || panel >= frontdesk::kColourKeys)
        return;
    const QColor chosen = core::askColor(frontdesk::colorFromWin(m_colours[panel]), QStringLiteral("Set color"));
    // An invalid colour means nothing was picked, so the old value stays.
    if (!chosen.isValid())
        return;
    m_colours[panel] = frontdesk::winFromColor(chosen);
    showColour(panel);
}

bool TFrmBasePosSet::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonDblClick) {
        // The position of the matching label is the colour index: a double click on Panel3 calls
        // PanelDblClick(2). Returning true ends the event here; everything else goes on to the
        // base class.
        for (int i = 0; i < frontdesk::kColourKeys; ++i)
            if (watched == m_panels[i]) {
                PanelDblClick(i);
                return true;
            }
    }
    return core::TFrmBase::eventFilter(watched, e);
}

} // namespace counter
