// The seed rows a new live or training catalog needs before any program can start on it.
#pragma once
#include "schema/Catalog.h"

#include "core/logic/Db.h"

namespace schema {

// The rows a new live catalog needs before any program can start on it: the options row,
// the administrators' group and its operator, the function table with full rights for
// them, numbering rules, board colours, the default consumption type and discount scheme,
// pay ways, reason memos, the fixed print templates and the stock movement captions.
void seedLive(core::Db& db, const CatalogSettings& settings);

// The demo restaurant of the training catalog, on top of seedLive.
void seedSample(core::Db& db, const CatalogSettings& settings);

// The branding row and the repair's table list of the local file "tmp/Temp.db".
void seedTemp(core::Db& db);

// The print templates every new catalog lists (function tag, file in "rep/<tag>/", title).
struct FixedTemplate
{
    int tag;
    const char* fileName;
    const char* title;
};
const QList<FixedTemplate>& fixedTemplates();

} // namespace schema
