/*
 * Runs one query per print dataset on the reservation's key and registers each result under its
 * component's report name, so a template finds the same datasets whether or not the reservation is
 * stored.
 */
#include "tableservice/logic/ReservationPrint.h"

#include <memory>

namespace tableservice {

core::PrintData reservationPrintData(core::Db& db, qint64 orderKey)
{
    // A key of 0 never reaches the database; the empty Rows still become a dataset, so its name
    // exists for the template.
    const auto rowsOf = [&](const QString& sql) {
        return orderKey ? db.query(sql, {{":k", orderKey}}) : core::Rows{};
    };
    const auto dataset = [](core::PrintData& data, const char* component, const core::Rows& rows) {
        data.addDataset(core::reportDatasetName(QString::fromLatin1(component)), std::make_shared<core::RowsDataSource>(rows));
    };
    core::PrintData data;
    dataset(data, "QueryUnit", rowsOf(QStringLiteral("SELECT * FROM C_Order WHERE Aut_ID = :k")));
    dataset(data, "QueryRoom", rowsOf(QStringLiteral("SELECT * FROM C_OrderRoom WHERE C_OrderAut_ID = :k ORDER BY Aut_ID")));
    dataset(data, "QueryMenu", rowsOf(QStringLiteral("SELECT * FROM C_OrderMenu WHERE C_OrderAut_ID = :k ORDER BY Aut_ID")));
    dataset(data, "QueryMan", rowsOf(QStringLiteral("SELECT * FROM C_OrderMan WHERE C_OrderAut_ID = :k ORDER BY Aut_ID")));
    return data;
}

} // namespace tableservice
