/*
 * Divides a bill's lines between the bill list and the notice list by testing each line's Aut_ID
 * against one set of keys. Both views filter the same rows in the same order, so a line shows on
 * exactly one of them. BuildNoticeFilter returns an extended copy, whereas noticeLinesOf updates
 * the filter it is given.
 */
#include "frontdesk/logic/NoticeList.h"

namespace frontdesk {

using core::Row;
using core::Rows;

namespace {

qint64 keyOf(const Row& line)
{
    return line.integer(QStringLiteral("Aut_ID"));
}

} // namespace

Rows NoticeFilter::billLines(const Rows& lines) const
{
    Rows out;
    for (const Row& l : lines)
        if (!lists(keyOf(l)))
            out.append(l);
    return out;
}

Rows NoticeFilter::noticeLines(const Rows& lines) const
{
    Rows out;
    for (const Row& l : lines)
        if (lists(keyOf(l)))
            out.append(l);
    return out;
}

NoticeFilter BuildNoticeFilter(const NoticeFilter& current, qint64 newKey)
{
    NoticeFilter f = current;
    if (newKey != 0 && !f.lists(newKey))
        f.keys.append(newKey);
    return f;
}

QList<tableservice::NoticeLine> noticeLinesOf(const Rows& lines, NoticeFilter& filter)
{
    QList<tableservice::NoticeLine> out;
    QList<qint64> kept;
    for (const Row& l : filter.noticeLines(lines)) {
        const QString note = l.text(QStringLiteral("Remark"));
        out.append({keyOf(l), l.text(QStringLiteral("TypeName")), note, note});
        kept.append(keyOf(l));
    }
    // Keys whose lines were not found are dropped here, and the remaining ones take on the bill's
    // order.
    filter.keys = kept;
    return out;
}

QString appendNoteButton(const QString& note, const QString& caption)
{
    const QChar semicolon(QLatin1Char(';'));
    // An empty note counts as closed, so the first caption gets no semicolon before it: "" and "A"
    // give "A;".
    const bool closed = note.isEmpty() || note.endsWith(semicolon);
    return (closed ? note : note + semicolon) + caption + semicolon;
}

} // namespace frontdesk
