/*
 * Asks for a written reason and confirms only when text() is not empty; setReopen() picks the
 * window title and the message number for an empty one.
 */
#include "tableservice/screens/UBaseSelPDMemo.h"

#include "core/screens/ShowMessage.h"
#include "ui_UBaseSelPDMemo.h"

namespace tableservice {

TFrmBaseSelPDMemo::TFrmBaseSelPDMemo(QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseSelPDMemo>())
{
    ui->setupUi(this);
    connect(ui->btnOK, &QPushButton::clicked, this, &TFrmBaseSelPDMemo::btnOKClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &TFrmBaseSelPDMemo::btnCloseClick);
}

// Defined here, where the generated Ui class is complete; unique_ptr cannot delete the type the
// header only declares.
TFrmBaseSelPDMemo::~TFrmBaseSelPDMemo() = default;

void TFrmBaseSelPDMemo::setReopen(bool reopen)
{
    m_reopen = reopen;
    setWindowTitle(reopen ? QStringLiteral("补救说明") : QStringLiteral("跑单说明"));
}

QString TFrmBaseSelPDMemo::text() const
{
    // Trimmed, so blanks and line breaks alone count as empty.
    return ui->mmoMemo->toPlainText().trimmed();
}

void TFrmBaseSelPDMemo::btnOKClick()
{
    if (text().isEmpty()) {
        core::ShowMsg(m_reopen ? 1117 : 1110);
        ui->mmoMemo->setFocus();
        return;
    }
    m_confirmed = true;
    accept();
}

void TFrmBaseSelPDMemo::btnCloseClick()
{
    m_confirmed = false;
    reject();
}

} // namespace tableservice
