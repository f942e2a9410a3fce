// A struct's columns declared once: the list reads a result row into the struct and gives
// the values insertRow and updateRow write, so a column is never spelled twice.
#pragma once
#include "core/logic/Db.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <variant>

namespace core {

enum class ColumnUse {
    Written,   // read and written
    Key,       // read, never written (the table's own key)
    Joined,    // read from a joined table: not written, not in the table's select list
};

// One column of a struct: its name in the result (and the table) and the member it fills.
// Members of the types a Row hands out: text, whole numbers, 0/1 flags, amounts, date-times.
template <class T>
struct Column
{
    using Member = std::variant<QString T::*, int T::*, qint64 T::*, bool T::*, Money T::*, QDateTime T::*,
                                double T::*>;
    QString name;
    Member member;
    ColumnUse use = ColumnUse::Written;
};

// A struct's columns, in the order they are selected.
//   const core::Columns<Dish> kDishColumns = {{"Aut_ID", &Dish::id, core::ColumnUse::Key},
//                                             {"C_Name", &Dish::name}, {"Price", &Dish::price}};
template <class T>
using Columns = QList<Column<T>>;

namespace columns_detail {

inline void read(const Row& r, const QString& f, QString& out) { out = r.text(f); }
inline void read(const Row& r, const QString& f, int& out) { out = int(r.integer(f)); }
inline void read(const Row& r, const QString& f, qint64& out) { out = r.integer(f); }
inline void read(const Row& r, const QString& f, bool& out) { out = r.flag(f); }
inline void read(const Row& r, const QString& f, Money& out) { out = r.money(f); }
inline void read(const Row& r, const QString& f, QDateTime& out) { out = r.dateTime(f); }
inline void read(const Row& r, const QString& f, double& out) { out = r.value(f).toDouble(); }

template <class V>
QVariant value(const V& v)
{
    return QVariant::fromValue(v);
}

} // namespace columns_detail

// Fills `out` from `row`; a column the row lacks throws DbError, as Row::value does.
template <class T>
void readRow(const Row& row, const Columns<T>& cols, T& out)
{
    for (const Column<T>& c : cols)
        std::visit([&](auto member) { columns_detail::read(row, c.name, out.*member); }, c.member);
}

// A struct read from `row`, the members the list does not name left at their defaults.
template <class T>
T fromRow(const Row& row, const Columns<T>& cols)
{
    T out{};
    readRow(row, cols, out);
    return out;
}

template <class T>
QList<T> fromRows(const Rows& rows, const Columns<T>& cols)
{
    QList<T> out;
    out.reserve(rows.size());
    for (const Row& r : rows)
        out.append(fromRow(r, cols));
    return out;
}

// The written columns' values of `v`, for Db::insertRow and Db::updateRow.
template <class T>
Params columnValues(const T& v, const Columns<T>& cols)
{
    Params out;
    for (const Column<T>& c : cols)
        if (c.use == ColumnUse::Written)
            std::visit([&](auto member) { out.append({c.name, columns_detail::value(v.*member)}); }, c.member);
    return out;
}

// "Aut_ID, R_ID, …" of the table's own columns (not the joined ones) for a SELECT, each
// prefixed "alias." when an alias is given.
template <class T>
QString selectList(const Columns<T>& cols, const QString& alias = {})
{
    QStringList names;
    for (const Column<T>& c : cols)
        if (c.use != ColumnUse::Joined)
            names << (alias.isEmpty() ? c.name : alias + QLatin1Char('.') + c.name);
    return names.join(QStringLiteral(", "));
}

} // namespace core
