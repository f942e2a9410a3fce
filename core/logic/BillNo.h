// Document numbers drawn from the numbering table D_BID, tested against the bills already kept.
#pragma once
#include "core/logic/Db.h"

#include <QDate>
#include <QString>

namespace core {

// Which table a mode-1 number must be free in: the back office numbers stock documents
// (BillMaster), the front desks number takeout and counter bills (XFMaster).
enum class BillNoSite { BackOffice, FrontDesk };

struct BillNoContext
{
    int U_ID = 0;                        // the operator's key, written when the rule says so
    BillNoSite site = BillNoSite::BackOffice;
    QDate today;                         // the day the number belongs to; invalid = the server's date
};

// The next free number of the kind `key` from its D_BID rule, or an empty text when the
// kind's numbering is switched off. Mode 0: the number must be free in column `field` of
// the table named by `key`; mode 1: in `field` of the site's document table.
//
// The counter is advanced by one atomic statement that holds the rule's row until the
// caller's transaction ends, so two stations never build the same number even before
// either bill is saved; numbers already used in the target table are skipped and stay used.
//
// Kinds whose numbers join bills to their reservations and on-account rows (XFMaster,
// XFMasterWF, KCMaster, C_GuaZhang) are numbered by their rule even when it is switched
// off: an empty number there would tie unrelated bills together. So are the stock documents
// (BillMaster followed by the kind), whose lines and stock history hang on the number.
QString GetBillNo(Db& db, const QString& key, const QString& field, int mode,
                  const BillNoContext& ctx = {});

// True for the kinds that are numbered even with their rule switched off.
bool billNoAlwaysNumbered(const QString& key);

} // namespace core
