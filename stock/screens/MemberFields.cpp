/*
 * Writes one member row into a form's line edits, pairing each column with the box named after it
 * and formatting the value by its column or its type.
 */
#include "stock/screens/MemberFields.h"

#include <QLineEdit>
#include <QStringList>
#include <QWidget>

namespace stock {

namespace {

const QStringList kMemberFields{QStringLiteral("C_ID"),     QStringLiteral("C_Name"),  QStringLiteral("UseState"),
                                QStringLiteral("BirthDate"), QStringLiteral("CarNo"),  QStringLiteral("Mobile"),
                                QStringLiteral("Tel"),      QStringLiteral("YMoney"),  QStringLiteral("XFTotal"),
                                QStringLiteral("RecordTotal"), QStringLiteral("ZhXFDate")};
const QStringList kMoneyFields{QStringLiteral("YMoney"), QStringLiteral("XFTotal"), QStringLiteral("RecordTotal")};

QString shown(const core::Row& r, const QString& field)
{
    // The money list is asked before the value's type, so a listed column goes out as 12.50 and
    // never reaches the type test below.
    if (kMoneyFields.contains(field))
        return r.money(field).toString(2);
    const QVariant v = r.value(field);
    if (v.metaType().id() == QMetaType::QDateTime || v.metaType().id() == QMetaType::QDate)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString();
}

} // namespace

void showMemberFields(QWidget* form, const core::Rows& rows)
{
    for (const QString& f : kMemberFields) {
        // A form without a box for some column skips that column, so a screen may carry only part
        // of the list.
        if (auto* box = form->findChild<QLineEdit*>(QStringLiteral("edt") + f))
            box->setText(rows.isEmpty() ? QString() : shown(rows.first(), f));
    }
}

} // namespace stock
