// The lists of stock documents: the statement of a kind over a period, the state of a listed document, its client-side filters and the delete from the list.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/QueryPanel.h"
#include "core/logic/Statement.h"
#include "stock/logic/StockKinds.h"

#include <QDate>
#include <QString>
#include <QVariant>

namespace stock {

// The documents of a kind dated from `first` to `last`, both days whole, narrowed by a find
// condition (its values bound). The period is bound as the first day to before the day
// after the last, so a document stamped late on the last day is listed and the index on
// (BillType, BDate) serves.
core::Statement documentListStatement(const StockKind& kind, const QDate& first, const QDate& last,
                                      const core::SqlCondition& condition = {});

// The caption a header column of a list starts with before its dictionary rows are set;
// empty for the columns hidden at first (keys, flags the colours already show).
QString documentListCaption(const QString& column);

// A listed document as its flags stand; a reversed one stays posted underneath.
enum class DocumentState { Open, Posted, Reversed };
DocumentState documentState(const QVariant& isShenHe, const QVariant& isRed);

// The four state radios of a list.
enum class StateFilter { Unposted, Posted, All, Reversed };
bool stateAccepts(StateFilter filter, const QVariant& isShenHe, const QVariant& isRed);

// Deletes a document that is neither posted nor reversed, the header by a compare-and-set
// on its stored flags and then its lines, in one transaction. The list's copy may be old:
// a document posted since (here or elsewhere) is refused with 1138, a reversed one with
// 1139, one gone meanwhile with the reload message; nothing is deleted then.
void deleteStockDocument(core::Db& db, const QString& billNo);

} // namespace stock
