/*
 * Runs the dialog that moves a whole bill to another table. setVisit must come first: it stores
 * the table and bill, fills the type tabs and loads the tiles of free tables. The keypad, the
 * touch keyboard and the tiles all write into one code field, and btnOKClick reads only that
 * field. A successful move leaves its result in m_result for resultTable and accepts the dialog.
 */
#include "frontdesk/screens/UBaseChangeRoom.h"

#include "core/logic/Guard.h"
#include "core/screens/GolPub.h"
#include "core/screens/Keypad.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/UBaseKeyBoard.h"
#include "frontdesk/screens/TouchKit.h"
#include "tableservice/logic/TableBoard.h"
#include "tableservice/screens/UBaseChangeRoom.h"
#include "ui_UBaseChangeRoom.h"

#include <QEvent>
#include <QVBoxLayout>

namespace frontdesk {

tableservice::MoveVariant frontDeskMoveVariant()
{
    tableservice::MoveVariant v;
    v.program = core::ProgramKind::Mesaro;
    v.rooms = core::RoomStatusOptions::frontDesk();
    v.recalcCopy = core::RecalcCopy::TableFrontDesk;
    return v;
}

TFrmBaseChangeRoom::TFrmBaseChangeRoom(QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseChangeRoom>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseChangeRoom"));
    applyTouchFont(this, 14);

    QList<core::KeypadKey> keys = core::digitPadKeys();
    keys << core::KeypadKey::command(QStringLiteral("btnBack"), QStringLiteral("←"), core::KeypadRole::Backspace,
                                     [this] { btnBackClick(); });
    core::KeypadLayout pad;
    pad.columns = 3;
    pad.pages << core::KeypadPage(QString(), keys);
    m_pad = new core::TKeypad(pad, ui->pnlKeypad);
    m_pad->setObjectName(QStringLiteral("Keypad"));
    auto* padLayout = new QVBoxLayout(ui->pnlKeypad);
    padLayout->setContentsMargins(0, 0, 0, 0);
    padLayout->addWidget(m_pad);
    connect(m_pad, &core::TKeypad::typed, this, &TFrmBaseChangeRoom::keyClick);

    ui->pnlRoom->setButtonSize(QSize(110, 70));
    ui->tabType->setExpanding(false);
    connect(ui->tabType, &QTabBar::currentChanged, this, &TFrmBaseChangeRoom::tabTypeChange);
    connect(ui->pnlRoom, &TButtonPanel::clicked, this, [this](const QVariant& code) { tileClick(code); });
    connect(ui->btnOK, &QPushButton::clicked, this, &TFrmBaseChangeRoom::btnOKClick);
    connect(ui->btnExit, &QPushButton::clicked, this, &TFrmBaseChangeRoom::btnExitClick);
    // A line edit has no double-click signal, so eventFilter catches the event.
    ui->edtRoom->installEventFilter(this);
}

// Defined here because the unique_ptr needs the complete Ui class to delete it, and the header
// only declares that class.
TFrmBaseChangeRoom::~TFrmBaseChangeRoom() = default;

TButtonPanel* TFrmBaseChangeRoom::roomTiles() const
{
    return ui->pnlRoom;
}

void TFrmBaseChangeRoom::setVisit(const tableservice::TableVisit& visit)
{
    m_visit = visit;
    // Clears the result of an earlier visit, so a dialog that is used again and cancelled does not
    // report an old move.
    m_result.clear();
    core::guarded([&] {
        // Removing and adding tabs changes the current one; unblocked, each change would run
        // tabTypeChange and query the tiles again. They are loaded once, after the block.
        const QSignalBlocker quiet(ui->tabType);
        while (ui->tabType->count() > 0)
            ui->tabType->removeTab(0);
        ui->tabType->addTab(QStringLiteral("全部"));
        for (const tableservice::RoomType& t : tableservice::loadRoomTypes(core::golPub().db()))
            ui->tabType->addTab(t.name);
        ui->tabType->setCurrentIndex(0);
    });
    // Outside the guarded step, so the tiles are still loaded when reading the table types fails.
    loadTiles();
}

void TFrmBaseChangeRoom::FormShow()
{
    core::TFrmBase::FormShow();
    SetButtonColor(this);
    ui->edtRoom->setFocus();
}

bool TFrmBaseChangeRoom::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->edtRoom && event->type() == QEvent::MouseButtonDblClick) {
        edtRoomDblClick();
        return true;
    }
    return core::TFrmBase::eventFilter(watched, event);
}

void TFrmBaseChangeRoom::loadTiles()
{
    core::guarded([&] {
        const int tab = ui->tabType->currentIndex();
        // Tab 0 is "全部" and gives an empty type, as does -1 when there are no tabs; other tabs
        // pass their caption as the type.
        const QString type = tab > 0 ? ui->tabType->tabText(tab) : QString();
        QList<TButtonPanel::Item> tiles;
        // The caption shows the code and the table's text on two lines, while the value holds the
        // code alone, which is what tileClick puts into the field.
        for (const tableservice::MoveTable& t : tableservice::loadFreeTables(core::golPub().db(), type))
            tiles << TButtonPanel::Item{t.R_ID + QLatin1Char('\n') + t.TZContent, t.R_ID};
        // Reached only when the query succeeded, so a failed load keeps the tiles shown before.
        ui->pnlRoom->setItems(tiles);
    });
}

void TFrmBaseChangeRoom::keyClick(const QString& text)
{
    core::typeIntoField(ui->edtRoom, text, false);
}

void TFrmBaseChangeRoom::btnBackClick()
{
    core::backspaceField(ui->edtRoom);
}

void TFrmBaseChangeRoom::edtRoomDblClick()
{
    const QString typed = core::TouchKeyboard(0, nullptr, this);
    // An empty answer from the keyboard leaves the code already in the field.
    if (!typed.isEmpty())
        ui->edtRoom->setText(typed);
}

void TFrmBaseChangeRoom::tabTypeChange(int)
{
    loadTiles();
}

void TFrmBaseChangeRoom::tileClick(const QVariant& code)
{
    ui->edtRoom->setText(code.toString());
}

void TFrmBaseChangeRoom::btnOKClick()
{
    const QString code = ui->edtRoom->text().trimmed();
    if (code.isEmpty()) {
        core::ShowDlg(QStringLiteral("请输入内容！"), false);
        return;
    }
    // Stays empty unless the move returns a result, which gives three outcomes: a result closes
    // the dialog, an empty one keeps it open as it is, and a failed step keeps it open and reloads
    // the tiles.
    QString moved;
    // No remark field here: the bill's remark is the move text.
    const bool ran = core::guarded([&] {
        moved = tableservice::runWholeBillMove(m_visit.R_ID, m_visit.BNo, code, QString(), frontDeskMoveVariant());
    });
    if (!moved.isEmpty()) {
        m_result = moved;
        accept();
        return;
    }
    if (!ran)
        loadTiles();   // the table may have been taken meanwhile: the tiles show the truth
}

void TFrmBaseChangeRoom::btnExitClick()
{
    reject();
}

} // namespace frontdesk
