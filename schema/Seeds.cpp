/*
 * Fills a new catalog by calling the subsystems' seed functions in a fixed order; seedSample
 * builds on the rows of seedLive.
 */
#include "schema/Seeds.h"

#include "schema/core/Seeds.h"
#include "schema/reports/Seeds.h"
#include "schema/stock/Seeds.h"
#include "schema/tableservice/Seeds.h"

#include <QDate>

namespace schema {

using core::Db;

void seedLive(Db& db, const CatalogSettings& settings)
{
    const QDate today = db.serverNow().date();
    seedAdministrators(db, settings);
    seedFunctions(db);
    grantEverything(db);
    seedNumbering(db, today);
    seedRoomColours(db);
    // These two keys are passed to seedOptions, so both rows must be made before it.
    const qint64 wayKey = seedDefaultConsumptionType(db);
    const qint64 schemeKey = seedDefaultDiscountScheme(db);
    seedOptions(db, today, schemeKey, wayKey);
    seedPayWays(db);
    seedMemos(db);
    seedTemplates(db);
    seedMovementCaptions(db);
    seedCardServerSettings(db);
    seedReportCentre(db);
}

void seedSample(Db& db, const CatalogSettings& settings)
{
    const QDateTime now = db.serverNow();
    seedSampleCompany(db);
    // Reads the consumption type's key back from S_Option, so that row must already exist.
    const qint64 wayKey = db.scalar(QStringLiteral("SELECT XFAut_ID FROM S_Option")).toLongLong();
    seedSampleCatalogue(db, settings, now);
    seedSampleTables(db, wayKey);
}

} // namespace schema
