/*
 * Keeps discount schemes and their per-category factors as sets of pending rows. Loading reads
 * both tables through one helper; edits then stay in memory until a save, which checks the factors
 * before handing the set to the shared master-row writer. Deleting a scheme or a factor and
 * importing categories work on the database directly, without waiting for a save. A category
 * factor belongs to its scheme through disFAAut_ID, so a scheme needs a key before it can have
 * factors.
 */
#include "stock/logic/DiscountSchemes.h"

#include "core/logic/Errors.h"

namespace stock {

using core::Db;
using core::Money;

namespace {

// The rows with their columns under the names given (the engines spell result names
// differently).
QList<PendingRow> readRows(Db& db, const QStringList& columns, const QString& from, const core::Params& params = {})
{
    QList<PendingRow> out;
    for (const core::Row& r : db.query(QStringLiteral("SELECT Aut_ID, %1 FROM %2").arg(columns.join(QStringLiteral(", ")), from),
                                       params)) {
        PendingRow p;
        p.key = r.integer(QStringLiteral("Aut_ID"));
        for (const QString& c : columns) {
            // Both maps start equal, so a later difference between them shows an edit; only
            // `values` is changed by the editing functions here.
            p.shown.insert(c, r.value(c));
            p.values.insert(c, r.value(c));
        }
        out.append(p);
    }
    return out;
}

// Deleted and unchanged rows are passed over, so an old factor outside the range does not block
// saving the other rows. The first bad factor throws, before anything is written.
void checkFactors(const QList<PendingRow>& rows, const char* column)
{
    for (const PendingRow& p : rows) {
        if (p.state == PendingRow::State::Deleted || p.state == PendingRow::State::Unchanged)
            continue;
        QVariant v;
        // The name is matched in any letter case, as the two tables spell it "discount" and
        // "Discount". A row without the column leaves `v` null; its empty text is then refused as
        // not a number.
        for (auto it = p.values.constBegin(); it != p.values.constEnd(); ++it)
            if (it.key().compare(QLatin1String(column), Qt::CaseInsensitive) == 0)
                v = it.value();
        checkDiscountFactor(v.toString());
    }
}

} // namespace

Money checkDiscountFactor(const QString& text)
{
    bool ok = false;
    // The double decides whether the text is a number at all, the Money is what gets compared and
    // returned. "0.8" passes, "8" exceeds 1, and an empty text fails the conversion. The last test
    // also refuses a positive number that becomes zero as Money.
    const double d = text.trimmed().toDouble(&ok);
    const Money m = ok ? Money::parse(text.trimmed()) : Money();
    if (!ok || d <= 0 || m > Money::fromDouble(1) || m <= Money())
        throw core::UserError(QStringLiteral("折扣应为大于0且不大于1的数（例:0.8为八折）"));
    return m;
}

QList<PendingRow> loadSchemes(Db& db)
{
    return readRows(db, {QStringLiteral("disName"), QStringLiteral("discount"), QStringLiteral("Remark")},
                    QStringLiteral("disFA ORDER BY Aut_ID"));
}

PendingRow newScheme()
{
    PendingRow p;
    p.state = PendingRow::State::Inserted;
    p.values = {{QStringLiteral("disName"), QString()},
                {QStringLiteral("discount"), Money::fromDouble(1).toVariant()},
                {QStringLiteral("Remark"), QString()}};
    return p;
}

void saveSchemes(Db& db, QList<PendingRow>& schemes)
{
    checkFactors(schemes, "discount");
    saveMasterRows(db, QStringLiteral("disFA"), QString(), schemes);
}

void deleteScheme(Db& db, qint64 scheme)
{
    // The check for uses comes before the first DELETE, so a refused scheme keeps its factors. The
    // factor rows go before the scheme row they refer to, and one commit covers both.
    core::Transaction tx(db);
    checkMasterDelete(db, QStringLiteral("disFA"), scheme);
    db.exec(QStringLiteral("DELETE FROM disFADetail WHERE disFAAut_ID = :f"), {{QStringLiteral(":f"), scheme}});
    deleteMasterRow(db, QStringLiteral("disFA"), scheme);
    tx.commit();
}

QList<PendingRow> loadFactors(Db& db, qint64 scheme)
{
    if (scheme <= 0)
        return {};
    return readRows(db,
                    {QStringLiteral("disFAAut_ID"), QStringLiteral("B_ChuPinTypeAut_ID"), QStringLiteral("ID"),
                     QStringLiteral("TName"), QStringLiteral("Discount")},
                    QStringLiteral("disFADetail WHERE disFAAut_ID = :f ORDER BY ID, Aut_ID"), {{QStringLiteral(":f"), scheme}});
}

int importCategories(Db& db, qint64 scheme)
{
    core::Transaction tx(db);
    // The scheme's lock keeps two stations from importing the same categories twice.
    if (scheme <= 0
        || db.exec(QStringLiteral("UPDATE disFA SET Aut_ID = Aut_ID WHERE Aut_ID = :f"), {{QStringLiteral(":f"), scheme}})
               == 0)
        throw core::ConflictError(core::kChangedMeanwhile);
    int added = 0;
    // Only categories without a factor in this scheme are selected, matched by key. With 5
    // categories of which 3 have a factor, 2 are added; a second run adds none. Code and name are
    // copied into the new row, so importing again does not refresh them after a category is
    // renamed.
    for (const core::Row& c : db.query(QStringLiteral("SELECT Aut_ID, ID, TName FROM B_ChuPinType t WHERE NOT EXISTS "
                                                      "(SELECT 1 FROM disFADetail d WHERE d.disFAAut_ID = :f "
                                                      "AND d.B_ChuPinTypeAut_ID = t.Aut_ID) ORDER BY ID, Aut_ID"),
                                       {{QStringLiteral(":f"), scheme}})) {
        db.insertRow(QStringLiteral("disFADetail"),
                     {{QStringLiteral("disFAAut_ID"), scheme},
                      {QStringLiteral("B_ChuPinTypeAut_ID"), c.integer(QStringLiteral("Aut_ID"))},
                      {QStringLiteral("ID"), c.text(QStringLiteral("ID"))},
                      {QStringLiteral("TName"), c.text(QStringLiteral("TName"))},
                      {QStringLiteral("Discount"), Money::fromDouble(1).toVariant()}});
        ++added;
    }
    tx.commit();
    return added;
}

void setAllFactors(QList<PendingRow>& factors, Money factor)
{
    for (PendingRow& p : factors) {
        if (p.state == PendingRow::State::Deleted)
            continue;
        // An inserted row keeps its state, or the save would try to update a row that does not
        // exist yet. The factor is not checked here but in saveFactors.
        p.values.insert(QStringLiteral("Discount"), factor.toVariant());
        if (p.state == PendingRow::State::Unchanged)
            p.state = PendingRow::State::Updated;
    }
}

void saveFactors(Db& db, QList<PendingRow>& factors)
{
    checkFactors(factors, "Discount");
    saveMasterRows(db, QStringLiteral("disFADetail"), QString(), factors);
}

void deleteFactor(Db& db, qint64 factor)
{
    deleteMasterRow(db, QStringLiteral("disFADetail"), factor);
}

} // namespace stock
