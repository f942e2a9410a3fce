/*
 * Shows the station's settings in controls and writes them back as one set. FormShow reads them
 * again at each show and fill() spreads them over the controls; gathered() makes the opposite trip
 * and checks the numbers, so an exception there stops btnOKClick before anything is written.
 * Several combo boxes stand for numbers by position, so their lists must be filled before fill()
 * runs and keep their order. Colours live in m_colours, and the panels only display them.
 */
#include "frontdesk/screens/UBasePosSet.h"
#include "ui_UBasePosSet.h"

#include "core/logic/Guard.h"
#include "core/screens/GolPub.h"
#include "core/screens/QtPrompter.h"
#include "frontdesk/screens/TouchKit.h"
#include "tableservice/logic/TableBoard.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

namespace frontdesk {

TFrmBasePosSet::TFrmBasePosSet(QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBasePosSet>())
{
    ui->setupUi(this);
    applyTouchFont(this, 14);
    ui->cbTitle->addItems(themeChoices());
    ui->cbMoneyBox->addItems(drawerChoices());
    ui->cbKMonitor->addItems(displayChoices());
    ui->cbKMonitorPort->addItems(portChoices());
    m_panels = {ui->Panel1, ui->Panel2, ui->Panel3, ui->Panel4, ui->Panel5, ui->Panel6,
                ui->Panel7, ui->Panel8, ui->Panel9, ui->Panel10, ui->Panel11, ui->Panel12};
    // A QLabel has no double-click signal, so the dialog watches the twelve panels through
    // eventFilter.
    for (QLabel* p : m_panels)
        p->installEventFilter(this);

    connect(ui->btnOK, &QPushButton::clicked, this, &TFrmBasePosSet::btnOKClick);
    connect(ui->btnExit, &QPushButton::clicked, this, &TFrmBasePosSet::btnExitClick);
    connect(ui->sbtFile, &QPushButton::clicked, this, &TFrmBasePosSet::sbtFileClick);
    connect(ui->sbtArea, &QPushButton::clicked, ui->cbArea, &QComboBox::showPopup);
    connect(ui->cbMoneyBox, &QComboBox::currentIndexChanged, this, &TFrmBasePosSet::cbMoneyBoxChange);
}

TFrmBasePosSet::~TFrmBasePosSet() = default;

void TFrmBasePosSet::FormShow()
{
    core::TFrmBase::FormShow();
    core::guarded([&] {
        ui->pcSet->setCurrentIndex(0);
        ui->cbArea->clear();
        // The blank first entry stands for no area. Without a database to read room types from, it
        // is the only one until fill() adds the stored area.
        ui->cbArea->addItem(QString());
        if (core::hasGolPub() && core::golPub().hasDb())
            for (const tableservice::RoomType& t : tableservice::loadRoomTypes(core::golPub().db()))
                ui->cbArea->addItem(t.name, t.key);
        fill(readPosSettings());
    });
}

void TFrmBasePosSet::fill(const PosSettings& s)
{
    // An area whose type was renamed since keeps its text, so "确定" does not drop it unseen.
    if (ui->cbArea->findText(s.Area) < 0)
        ui->cbArea->addItem(s.Area);
    ui->cbArea->setCurrentIndex(ui->cbArea->findText(s.Area));
    ui->cbTitle->setCurrentIndex(s.title);
    ui->cbMoneyBox->setCurrentIndex(s.MoneyBox);
    ui->edMoneyBoxFile->setText(s.MoneyBoxFile);
    ui->cbKMonitor->setCurrentIndex(s.KMonitor);
    ui->cbKMonitorPort->setCurrentIndex(s.KMonitorPort);
    ui->seButtonWidth->setValue(s.ButtonWidth);
    ui->seButtonHeight->setValue(s.ButtonHeight);
    ui->seTypeWidth->setValue(s.TypeWidth);
    ui->seTypeHeight->setValue(s.TypeHeight);
    for (int i = 0; i < kColourKeys; ++i) {
        m_colours[i] = s.Panel[i];
        showColour(i);
    }
    // The check box is found by name: a switch whose key is K needs a box called cbxK. A key
    // without one is passed over here and in gathered().
    for (const SwitchKey& k : switchKeys())
        if (auto* box = findChild<QCheckBox*>(QStringLiteral("cbx") + QString::fromLatin1(k.key)))
            box->setChecked(s.*(k.field));
    // Called by hand because currentIndexChanged is not sent when the stored choice equals the one
    // already selected, and the path controls must still be shown or hidden.
    cbMoneyBoxChange(ui->cbMoneyBox->currentIndex());
}

void TFrmBasePosSet::showColour(int panel)
{
    QPalette pal = m_panels[panel]->palette();
    pal.setColor(QPalette::Window, colorFromWin(m_colours[panel]));
    m_panels[panel]->setPalette(pal);
}

// Starts from a fresh PosSettings and takes the values from the controls. The sizes are checked in
// order, so the first one refused ends the call and is the one named.
PosSettings TFrmBasePosSet::gathered() const
{
    PosSettings s;
    s.Area = ui->cbArea->currentText();
    s.title = ui->cbTitle->currentIndex();
    s.MoneyBox = ui->cbMoneyBox->currentIndex();
    s.MoneyBoxFile = drawerProgramPath(ui->edMoneyBoxFile->text());
    s.KMonitor = ui->cbKMonitor->currentIndex();
    s.KMonitorPort = ui->cbKMonitorPort->currentIndex();
    // What stands in a field is checked as typed: a field emptied or half typed is refused
    // by name instead of keeping a number the operator no longer sees.
    s.ButtonWidth = parseSettingNumber(QStringLiteral("出品按钮宽度"), ui->seButtonWidth->cleanText(), 0, kSizeMax);
    s.ButtonHeight = parseSettingNumber(QStringLiteral("出品按钮高度"), ui->seButtonHeight->cleanText(), 0, kSizeMax);
    s.TypeWidth = parseSettingNumber(QStringLiteral("类别按钮宽度"), ui->seTypeWidth->cleanText(), 0, kSizeMax);
    s.TypeHeight = parseSettingNumber(QStringLiteral("下级类别宽度"), ui->seTypeHeight->cleanText(), 0, kSizeMax);
    s.Panel = m_colours;
    for (const SwitchKey& k : switchKeys())
        if (auto* box = findChild<QCheckBox*>(QStringLiteral("cbx") + QString::fromLatin1(k.key)))
            s.*(k.field) = box->isChecked();
    return s;
}

void TFrmBasePosSet::btnOKClick()
{
    core::guarded([&] {
        // gathered() runs in full before writePosSettings is entered; when either throws, accept()
        // is not reached.
        writePosSettings(gathered());
        accept();
    });
}

void TFrmBasePosSet::btnExitClick()
{
    reject();
}

void TFrmBasePosSet::sbtFileClick()
{
    const QString chosen = core::askFile(core::Prompter::FileMode::Open, QString(), {}, QStringLiteral("选择钱箱程序"));
    // An empty answer means no file was chosen, and the path in the field stays.
    if (!chosen.isEmpty())
        ui->edMoneyBoxFile->setText(drawerProgramPath(chosen));
}

void TFrmBasePosSet::cbMoneyBoxChange(int index)
{
    // The path stays as typed while hidden and is written with the rest.
    const bool program = index == kDrawerProgram;
    ui->edMoneyBoxFile->setVisible(program);
    ui->sbtFile->setVisible(program);
}

void TFrmBasePosSet::PanelDblClick(int panel)
{
    // A public slot can be given any index, and operator[] on the arrays checks none.
    if (panel < 0 || panel >= kColourKeys)
        return;
    const QColor chosen = core::askColor(colorFromWin(m_colours[panel]));
    if (!chosen.isValid())
        return;
    m_colours[panel] = winFromColor(chosen);
    showColour(panel);
}

bool TFrmBasePosSet::eventFilter(QObject* watched, QEvent* e)
{
    // The position in m_panels is also the colour's index: Panel1 is 0 and Panel12 is 11. A
    // handled double click ends here; other events pass to the base class.
    if (e->type() == QEvent::MouseButtonDblClick) {
        for (int i = 0; i < kColourKeys; ++i)
            if (watched == m_panels[i]) {
                PanelDblClick(i);
                return true;
            }
    }
    return core::TFrmBase::eventFilter(watched, e);
}

} // namespace frontdesk
