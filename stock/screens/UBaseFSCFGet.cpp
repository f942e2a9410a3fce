/*
 * Shows one deposited item in a dialog and, on save, records in the database that it was taken
 * out. The constructor copies the item and fills the fields from it; the save sends the copy's key
 * together with the operator and remark as they read at the click.
 */
#include "stock/screens/UBaseFSCFGet.h"

#include "core/logic/Guard.h"
#include "core/screens/GolPub.h"
#include "ui_UBaseFSCFGet.h"

#include <QLineEdit>
#include <QPushButton>

namespace stock {

namespace {

QString shownTime(const QDateTime& t)
{
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

} // namespace

TFrmBaseFSCFGet::TFrmBaseFSCFGet(const DepositItem& item, const QString& operatorName, QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseFSCFGet>()), m_item(item)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseFSCFGet"));
    edtCFDate = ui->edtCFDate;
    edtCOperator = ui->edtCOperator;
    edtJSContent = ui->edtJSContent;
    edtKDateNum = ui->edtKDateNum;
    edtQZDate = ui->edtQZDate;
    edtQOperator = ui->edtQOperator;
    edtRemark = ui->edtRemark;
    sbtSave = ui->sbtSave;
    sbtClose = ui->sbtClose;
    edtCFDate->setText(shownTime(item.CFDate));
    edtCOperator->setText(item.COperator);
    edtJSContent->setText(item.JSContent);
    edtKDateNum->setText(QString::number(item.KDateNum));
    edtQZDate->setText(shownTime(item.QZDate));
    // A taker already on the item is kept; otherwise the given operator is offered, cut to the
    // first 10 characters.
    edtQOperator->setText(item.QOperator.isEmpty() ? operatorName.left(10) : item.QOperator);
    edtRemark->setText(item.Remark);
    connect(sbtSave, &QPushButton::clicked, this, &TFrmBaseFSCFGet::sbtSaveClick);
    connect(sbtClose, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmBaseFSCFGet::~TFrmBaseFSCFGet() = default;

void TFrmBaseFSCFGet::sbtSaveClick()
{
    // The dialog closes as accepted after a successful write; on failure it stays open with the
    // typed text.
    if (core::guarded([&] { takeOutDepositItem(core::golPub().db(), m_item.Aut_ID, edtQOperator->text(), edtRemark->text()); }))
        accept();
}

} // namespace stock
