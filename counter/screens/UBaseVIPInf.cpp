/*
 * Reads one customer at construction and spreads the record over the form by joining "edt" and the
 * column name.
 */
#include "counter/screens/UBaseVIPInf.h"
#include "ui_UBaseVIPInf.h"

#include "core/logic/Guard.h"
#include "counter/logic/CounterLines.h"

#include <QLineEdit>

namespace counter {

TFrmBaseVIPInf::TFrmBaseVIPInf(core::Db& db, qint64 clientKey, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmBaseVIPInf>())
{
    ui->setupUi(this);
    connect(ui->btnExit, &QPushButton::clicked, this, &QDialog::reject);
    core::guarded([&] {
        const std::optional<ClientDetails> d = loadClientDetails(db, clientKey);
        // Leaving here keeps the fields as the form created them.
        if (!d)
            return;
        const core::Row& c = d->client;
        // The found field is used unchecked, so each name listed here needs a QLineEdit of that
        // name in the form.
        for (const char* f : {"C_ID", "C_Name", "Sex", "CarNo", "Tel", "Mobile", "xgtz", "UseState"})
            findChild<QLineEdit*>(QStringLiteral("edt") + QLatin1String(f))->setText(c.text(QLatin1String(f)));
        // Amounts go through money() to show two decimals.
        for (const char* f : {"GZMoney", "GZTotal", "RecordTotal", "XFTotal", "YMoney"})
            findChild<QLineEdit*>(QStringLiteral("edt") + QLatin1String(f))->setText(c.money(QLatin1String(f)).toString(2));
        const QDateTime last = c.dateTime(QStringLiteral("ZhXFDate"));
        // A customer without a valid date gets an empty field.
        ui->edtZhXFDate->setText(last.isValid() ? last.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString());
        // These two names come from the loaded details, not from the client row.
        ui->edtVTName->setText(d->VTName);
        ui->edtdisName->setText(d->disName);
    });
}

TFrmBaseVIPInf::~TFrmBaseVIPInf() = default;

} // namespace counter
