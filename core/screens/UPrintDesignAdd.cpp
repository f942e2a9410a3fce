#include "core/screens/UPrintDesignAdd.h"

#include "core/screens/ShowMessage.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace core {

TFrmPrintDesignAdd::TFrmPrintDesignAdd(QWidget* parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmPrintDesignAdd"));
    setWindowTitle(QStringLiteral("新加"));
    auto* form = new QFormLayout;
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    form->addRow(QStringLiteral("格式名称"), edtName);

    auto* kind = new QGroupBox(QStringLiteral("格式类型"), this);
    kind->setObjectName(QStringLiteral("rgType"));
    rbSelected = new QRadioButton(QStringLiteral("选定格式"), kind);
    rbSelected->setObjectName(QStringLiteral("rbSelected"));
    rbBlank = new QRadioButton(QStringLiteral("空白格式"), kind);
    rbBlank->setObjectName(QStringLiteral("rbBlank"));
    rbSelected->setChecked(true);
    auto* kl = new QHBoxLayout(kind);
    kl->addWidget(rbSelected);
    kl->addWidget(rbBlank);

    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(kind);
    v->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TFrmPrintDesignAdd::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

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
    if (formatName().isEmpty()) {
        ShowMsg(1069);
        edtName->setFocus();
        return;
    }
    accept();
}

} // namespace core
