#include "schema/Catalog.h"

namespace schema {

void createCatalog(core::Db& db, CatalogKind kind)
{
    Q_UNUSED(db);
    Q_UNUSED(kind);
}

} // namespace schema
