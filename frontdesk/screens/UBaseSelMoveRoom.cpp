/*
 * Asks whether a whole table or single items should move, answering through two flags that are
 * cleared at each showing. Single items has no flag of its own: it is an accepted dialog with
 * WholeTable and Cancelled both false.
 */
#include "frontdesk/screens/UBaseSelMoveRoom.h"

#include "frontdesk/screens/TouchKit.h"
#include "ui_UBaseSelMoveRoom.h"

namespace frontdesk {

TFrmBaseSelMoveRoom::TFrmBaseSelMoveRoom(QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseSelMoveRoom>())
{
    ui->setupUi(this);
    applyTouchFont(this, 14);
    connect(ui->sbtWholeTable, &QPushButton::clicked, this, &TFrmBaseSelMoveRoom::sbtWholeTableClick);
    connect(ui->sbtItems, &QPushButton::clicked, this, &TFrmBaseSelMoveRoom::sbtItemsClick);
    connect(ui->sbtExit, &QPushButton::clicked, this, &TFrmBaseSelMoveRoom::sbtExitClick);
}

TFrmBaseSelMoveRoom::~TFrmBaseSelMoveRoom() = default;

void TFrmBaseSelMoveRoom::FormShow()
{
    core::TFrmBase::FormShow();
    WholeTable = false;
    Cancelled = false;
    SetButtonColor(this);
}

void TFrmBaseSelMoveRoom::sbtWholeTableClick()
{
    WholeTable = true;
    accept();
}

void TFrmBaseSelMoveRoom::sbtItemsClick()
{
    accept();
}

void TFrmBaseSelMoveRoom::sbtExitClick()
{
    reject();
}

// Cancelled is set here, not in the button's handler, so that Esc, which bypasses that handler,
// sets it too.
void TFrmBaseSelMoveRoom::reject()
{
    Cancelled = true;
    core::TFrmBase::reject();
}

} // namespace frontdesk
