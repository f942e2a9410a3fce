/*
 * Writes two kinds of table first and then six tables that refer to them by key, so that the
 * training catalog has a room plan to open.
 */
#include "schema/tableservice/Seeds.h"

#include "schema/SeedRows.h"

namespace schema {

using core::Db;

// wayKey must be the key of an existing consumption type, such as seedDefaultConsumptionType
// returns; it is stored unchanged in every table's fAut_ID.
void seedSampleTables(Db& db, qint64 wayKey)
{
    // Two kinds of table: four hall tables and two private rooms.
    const qint64 hall = seedRow(db, QStringLiteral("B_CRoomType"),
                                {{QStringLiteral("TypeID"), QStringLiteral("01")},
                                 {QStringLiteral("TName"), QStringLiteral("大厅")}});
    const qint64 room = seedRow(db, QStringLiteral("B_CRoomType"),
                                {{QStringLiteral("TypeID"), QStringLiteral("02")},
                                 {QStringLiteral("TName"), QStringLiteral("包房")}});
    // The type member holds a key from the two rows above: four tables point at the hall and two
    // at the private rooms.
    const struct { const char* code; const char* name; qint64 type; int seats; } tables[] = {
        {"A01", "大厅一号", hall, 4}, {"A02", "大厅二号", hall, 4}, {"A03", "大厅三号", hall, 6},
        {"A04", "大厅四号", hall, 6}, {"V01", "牡丹厅", room, 10},  {"V02", "芙蓉厅", room, 12},
    };
    // Incremented before use, so A01 gets order number 1 and V02 gets 6. Moving an entry in the
    // array changes its number.
    int order = 0;
    // iType 1 marks a free table, and the sample test expects it on all of them.
    for (const auto& t : tables)
        seedRow(db, QStringLiteral("B_CRoom"),
                {{QStringLiteral("R_ID"), QString::fromLatin1(t.code)},
                 {QStringLiteral("TZContent"), QString::fromUtf8(t.name)},
                 {QStringLiteral("TAut_ID"), t.type},
                 {QStringLiteral("fAut_ID"), wayKey},
                 {QStringLiteral("MNum"), t.seats},
                 {QStringLiteral("iType"), 1},
                 {QStringLiteral("BNo"), QString()},
                 {QStringLiteral("OrderNo"), ++order}});
}

} // namespace schema
