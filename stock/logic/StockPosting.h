// Posting and reversing stock documents, the one routine that changes stock on hand, and the catalog procedures built on them.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Money.h"

#include <QString>

namespace stock {

// Adds the three quantities (negative takes off) to the stock of a goods in a store, making
// the row when it is missing. One atomic statement: stations changing the same row at once
// each add their own. Stock may go below zero. Every change of stock on hand goes through
// here (posting, reversing, consumption costing).
void addStoreQuantities(core::Db& db, qint64 store, qint64 goods, core::Money q1, core::Money q2, core::Money q3);

enum class PostMode { Post = 1, Reverse = 2 };

// Posts or reverses the document of that number for `operatorName` in one transaction: the
// header's state is changed by compare-and-set together with its stock. Answers an empty
// text when done, otherwise why nothing was changed. `kitchen` says which procedure asks:
// the kitchen kinds post only through theirs, the others only through the other. With a
// `seen` stamp (documentStamp of what the operator was shown), a document stored otherwise
// by now is refused: its lines may no longer be what the operator meant to post.
QString postStockDocument(core::Db& db, const QString& billNo, const QString& operatorName, PostMode mode,
                          bool kitchen, const QString& seen = {});

// Registers MP_AddStoreSum, MP_LXAddStoreSum and MP_StoreSum. Idempotent. The posting
// procedures take the number, the operator's name, the mode and, optionally, the stamp
// of the document as the caller saw it.
void registerStockProcedures();

} // namespace stock
