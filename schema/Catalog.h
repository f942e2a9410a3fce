// Making a catalog (live or training) from the one schema on either engine, with its seed rows.
#pragma once
#include "core/logic/Db.h"

#include <QString>
#include <QStringList>

namespace schema {

enum class CatalogKind { Live, Sample };

// What a new catalog is seeded with that a site may want to choose itself. The passwords
// are stored only as hashes.
struct CatalogSettings
{
    QString adminPassword = defaultAdminPassword();
    QString managerPassword = defaultManagerPassword();   // the training catalog's manager

    static QString defaultAdminPassword();
    static QString defaultManagerPassword();
    // The defaults, overridden by KALO_ADMIN_PASSWORD and KALO_SAMPLE_MANAGER_PASSWORD.
    static CatalogSettings fromEnvironment();
};

// The login id of the operator every new catalog starts with.
QString defaultAdminId();

// Creates every table, index and view of the business catalog on an empty database and
// seeds what a new catalog needs; the sample kind adds the demo restaurant.
void createCatalog(core::Db& db, CatalogKind kind);
void createCatalog(core::Db& db, CatalogKind kind, const CatalogSettings& settings);

// Brings a catalog made by an older build up to this one, in one transaction: every index
// the schema has and the catalog lacks is made (the one open shift per station, unique
// voucher numbers, one row per print template file ...), and each fixed print template
// without its B_MPrint row gets one. When rows already break an index that must be unique,
// nothing is changed and UserError lists the repeated values. Answers what was done, a line
// each (nothing for a catalog that is up to date).
QStringList upgradeCatalog(core::Db& db);

// The local branding file "tmp/Temp.db" (DBOEM with one row, UpGradeTable) and the local
// grid dictionary "Report/sysDit.mdb" (dit_Grid), on an empty SQLite database.
void createTempFile(core::Db& db);
void createDitFile(core::Db& db);
// The empty report store file "VAVER.RP" (S_Rep, S_RepFilter, R_ProSQL, dit_Grid) that every
// exported report starts from, on an empty SQLite database.
void createReportPackageFile(core::Db& db);

// Tables and views of the business catalog and their columns, as the schema source gives
// them (not as a made catalog has them).
QStringList tableNames();
QStringList viewNames();
QStringList columnsOf(const QString& tableOrView);

} // namespace schema
