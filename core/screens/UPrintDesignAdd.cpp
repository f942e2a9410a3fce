/*
 * The form closes as accepted from its own OK handler only when the trimmed name is not empty, so
 * formatName() and blank() can then be read straight from the widgets.
 */
#include "core/screens/UPrintDesignAdd.h"

#include "core/screens/ShowMessage.h"
#include "ui_UPrintDesignAdd.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace core {

TFrmPrintDesignAdd::TFrmPrintDesignAdd(QWidget* parent)
    : TFrmBase(parent), ui(std::make_unique<Ui::TFrmPrintDesignAdd>())
{
    // The base form names itself, and setupUi names only an unnamed form.
    setObjectName(QStringLiteral("FrmPrintDesignAdd"));
    ui->setupUi(this);
    edtName = ui->edtName;
    rbSelected = ui->rbSelected;
    rbBlank = ui->rbBlank;
    btnOK = ui->btnOK;
    btnCancel = ui->btnCancel;

    connect(btnOK, &QPushButton::clicked, this, &TFrmPrintDesignAdd::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmPrintDesignAdd::~TFrmPrintDesignAdd() = default;

QString TFrmPrintDesignAdd::formatName() const
{
    return edtName->text().trimmed();
}

bool TFrmPrintDesignAdd::blank() const
{
    return rbBlank->isChecked();
}

void TFrmPrintDesignAdd::btnOKClick()
{
    // A name made of spaces trims to empty and is refused too; the return skips accept(), so the
    // dialog stays open with the focus back in the name box.
    if (formatName().isEmpty()) {
        ShowMsg(1069);
        edtName->setFocus();
        return;
    }
    accept();
}

} // namespace core
