// Stock documents as the editor holds them: loading, a new document's defaults, filling a goods line, the line arithmetic and the save.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Money.h"
#include "stock/logic/StockKinds.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace stock {

// Column names as the catalog spells them (values are kept under these names whatever case
// the engine answers in).
const QStringList& billMasterColumns();
const QStringList& billDetailColumns();

// One document: its header and its goods lines, column name to value. Money columns hold
// core::Money.
struct StockDocument
{
    QVariantMap head;
    QList<QVariantMap> lines;

    QString billNo() const { return head.value(QStringLiteral("BNo")).toString(); }
    bool isSaved() const { return !billNo().isEmpty() && billNo() != unsavedBillNo(); }
    qint64 key() const { return head.value(QStringLiteral("Aut_ID")).toLongLong(); }
    int billType() const { return head.value(QStringLiteral("BillType")).toInt(); }
    // Posted, reversed, printed or uploaded: the editor only shows it.
    bool isReadOnly() const;
};

// The document of that number; an empty one (no header) when there is none.
StockDocument loadDocument(core::Db& db, const QString& billNo);

// A short text that changes whenever a stored value of the document does (header or any
// line, a line added or removed). A station that posts hands over the stamp of what its
// operator saw, and the posting refuses a document that no longer gives it.
QString documentStamp(const StockDocument& doc);

// A new header with its defaults: today (and today's completion date in the kinds that
// have one), the placeholder number, the kind, the operator, store key 1, and the branch
// when one is set.
QVariantMap newDocumentHead(const StockKind& kind, const QString& operatorName, const QDate& today,
                            const QString& branch = {});
QVariantMap newDocumentLine(const QVariantMap& head);

// The caption a line column starts with in an editor's grid before its dictionary rows
// are set; empty for the columns hidden at first. A count shows its own meanings.
QString lineCaption(const QString& column, bool isCount);

// The goods a document accepts: not stopped, and kept in stock or a raw material (an
// empty flag counts as 0).
core::Rows selectableGoods(core::Db& db);
// The goods among `goods` whose code or barcode is exactly `text`.
QList<qint64> goodsByCode(const core::Rows& goods, const QString& text);

// The book stock of a goods in a store in its three units (0 without a row).
struct UnitQuantities
{
    core::Money q1, q2, q3;
};
UnitQuantities bookStock(core::Db& db, qint64 goods, qint64 store);

// Fills `line` from a goods row: code, name, units, rates and unit prices of its cost; the
// three quantities go into the units. A stock count passes the book stock, which takes the
// unit prices' place.
void fillGoodsLine(QVariantMap& line, const core::Row& goods, const UnitQuantities& quantities,
                   const UnitQuantities* countBook = nullptr);

// Recomputes a line after `changed` was edited and answers the line. A stock count compares
// the counted quantities with the book stock; other kinds price their quantities. Products
// are rounded to four places, halves to even.
QVariantMap Recalc(QVariantMap line, const QString& changed, bool isCount);

// Takes the kind's next number in a transaction of its own, so that it is used up whatever
// becomes of the save and no other station is given it.
QString takeDocumentNumber(core::Db& db, const StockKind& kind, int U_ID);

// Saves `doc`. A document still holding the placeholder number is numbered first and loses
// its lines without goods. A document without lines is refused with 1052 (its number kept).
// A document saved before is written only while it stands as `loaded` showed it and is
// neither posted, reversed, printed nor uploaded (ConflictError otherwise, nothing written).
// Header and lines go in one transaction. Answers whether a number was taken.
bool saveDocument(core::Db& db, StockDocument& doc, const StockDocument& loaded, const StockKind& kind, int U_ID);

// The name of the first required lookup of the head, in the panel's order, that has no
// value; empty when every required one is filled.
QString missingRequired(const StockKind& kind, const QVariantMap& head);

// The picker's rows: in goods mode what a document accepts (see selectableGoods), in dish
// mode what is sold (not a raw material, an empty flag counting as 0); never a stopped row.
core::Rows pickerGoods(core::Db& db, bool dishMode);

// Every row of a head lookup's table, in code order.
core::Rows lookupTableRows(core::Db& db, const LookupTable& table);

// Every unit of B_GoodsUnit, for the picker's unit panel.
core::Rows goodsUnitRows(core::Db& db);

// The picker's search: the "or" of the options enabled; an empty text or no option lets
// every row through. The text is plain text, matched without letter case.
bool goodsMatch(const QString& text, bool byCode, bool byName, bool byInitials, const QString& code,
                const QString& name, const QString& initials);

} // namespace stock
