// What Mesaro's touch kitchen notice keeps before it sends: the notice list as a set of the bill's line keys, and the notes its buttons build.
#pragma once
#include "core/logic/Db.h"
#include "tableservice/logic/TableBill.h"

#include <QList>
#include <QString>

namespace frontdesk {

// The notice list is a set of row keys of the bill's lines (never typed text): the lines
// on it leave the bill's list and show on the notice list, both in the bill's order.
struct NoticeFilter
{
    QList<qint64> keys;

    bool lists(qint64 lineKey) const { return keys.contains(lineKey); }
    // The bill's lines the bill list shows: those not on the notice list.
    core::Rows billLines(const core::Rows& lines) const;
    // The bill's lines on the notice list.
    core::Rows noticeLines(const core::Rows& lines) const;
};

// The list with one more line (0 or a listed key: the same list).
NoticeFilter BuildNoticeFilter(const NoticeFilter& current, qint64 newKey = 0);

// The notice list as the send takes it, read from lines just read from the database: each
// listed line with its stored type and note. So the notes given on the list before a line
// is added are gone after it, and a line no longer on the bill leaves the list.
QList<tableservice::NoticeLine> noticeLinesOf(const core::Rows& lines, NoticeFilter& filter);

// A note button's text added to a note: the caption followed by ";" ("A" then "B": "A;B;").
// A note typed or stored without its last ";" gets it first, so two words never run together.
QString appendNoteButton(const QString& note, const QString& caption);

} // namespace frontdesk
