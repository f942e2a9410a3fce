/*
 * Checks the typed name, has AddUserGroup store it and keeps the returned key for the caller to
 * read through newKey() after the dialog closes.
 */
#include "core/screens/UUGroup.h"

#include "core/logic/Guard.h"
#include "core/logic/UserRights.h"
#include "core/screens/GolPub.h"
#include "ui_UUGroup.h"

#include <QLineEdit>
#include <QPushButton>

namespace core {

TFrmUGroup::TFrmUGroup(QWidget* parent) : TFrmBase(parent), ui(std::make_unique<Ui::TFrmUGroup>())
{
    ui->setupUi(this);
    edtUGroup = ui->edtUGroup;
    btnOK = ui->btnOK;
    btnCancel = ui->btnCancel;
    connect(btnOK, &QPushButton::clicked, this, &TFrmUGroup::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmUGroup::reject);
}

TFrmUGroup::~TFrmUGroup() = default;

void TFrmUGroup::btnOKClick()
{
    // A name of spaces alone counts as empty.
    if (edtUGroup->text().trimmed().isEmpty()) {
        edtUGroup->setFocus();
        return;
    }
    guarded([&] {
        // If this throws, accept() is not reached and m_key stays 0.
        m_key = AddUserGroup(golPub().db(), edtUGroup->text());
        accept();
    });
}

} // namespace core
