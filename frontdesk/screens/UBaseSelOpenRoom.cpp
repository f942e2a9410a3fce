/*
 * Asks whether to open the existing party or start a new shared one, with the choices narrowed by
 * FromSharedTable. The answers are cleared at each showing, before the buttons can set them.
 */
#include "frontdesk/screens/UBaseSelOpenRoom.h"

#include "frontdesk/screens/TouchKit.h"
#include "ui_UBaseSelOpenRoom.h"

namespace frontdesk {

TFrmBaseSelOpenRoom::TFrmBaseSelOpenRoom(QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseSelOpenRoom>())
{
    ui->setupUi(this);
    applyTouchFont(this, 14);
    connect(ui->sbtOpenExisting, &QPushButton::clicked, this, &TFrmBaseSelOpenRoom::sbtOpenExistingClick);
    connect(ui->sbtNewShared, &QPushButton::clicked, this, &TFrmBaseSelOpenRoom::sbtNewSharedClick);
    connect(ui->sbtExit, &QPushButton::clicked, this, &TFrmBaseSelOpenRoom::sbtExitClick);
}

TFrmBaseSelOpenRoom::~TFrmBaseSelOpenRoom() = default;

// FromSharedTable is an input and is not cleared here, so it must be set before the dialog shows.
void TFrmBaseSelOpenRoom::FormShow()
{
    core::TFrmBase::FormShow();
    OpenExisting = false;
    Cancelled = false;
    SetButtonColor(this);
    // A party of the strip cannot take a further party of its own.
    ui->sbtNewShared->setVisible(!FromSharedTable);
}

void TFrmBaseSelOpenRoom::sbtOpenExistingClick()
{
    OpenExisting = true;
    accept();
}

// Accepting with OpenExisting still false is what marks this choice.
void TFrmBaseSelOpenRoom::sbtNewSharedClick()
{
    accept();
}

void TFrmBaseSelOpenRoom::sbtExitClick()
{
    Cancelled = true;
    reject();
}

} // namespace frontdesk
