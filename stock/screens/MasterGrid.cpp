/*
 * Lets a grid edit pending rows and hands them back with their states. m_rows runs parallel to the
 * model's rows, so adding or removing a row must change both. Edits stay in the model until
 * pending compares them with m_rows, and deletions still to be written wait in m_deleted. Methods
 * that change the set of rows or collect it post the open cell edit first.
 */
#include "stock/screens/MasterGrid.h"

#include "core/screens/DataGrid.h"
#include "tableservice/screens/RowsGrid.h"

namespace stock {

namespace {

// Field names are compared without letter case, hence the scan instead of a hash lookup. A missing
// field gives an invalid value.
QVariant valueOf(const QHash<QString, QVariant>& values, const QString& field)
{
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        if (it.key().compare(field, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

} // namespace

MasterGrid::MasterGrid(core::DataGrid* grid, QList<SetColumn> columns) : m_grid(grid), m_columns(std::move(columns))
{
    // Reads the member, since the parameter has been moved from.
    for (const SetColumn& c : m_columns)
        m_fields << QString::fromLatin1(c.field);
}

void MasterGrid::load(const QList<PendingRow>& rows)
{
    post();
    m_loaded = rows;
    m_rows.clear();
    m_deleted.clear();
    QList<QVariantList> data;
    for (PendingRow r : rows) {
        QVariantList line;
        // The values as shown become the baseline for pending, so that a time column is compared
        // as a time of day and not with its stored date.
        QHash<QString, QVariant> shownInGrid = r.values;
        for (const SetColumn& c : m_columns) {
            QVariant v = valueOf(r.values, QString::fromLatin1(c.field));
            // The grid edits a time of day; the date it is stored with is the writer's.
            if (c.format == core::ColumnFormat::Time && !v.isNull())
                v = core::timeOfDay(v);
            line << v;
            shownInGrid.insert(QString::fromLatin1(c.field), v);
        }
        r.values = shownInGrid;
        m_rows.append(r);
        data << line;
    }
    // Has to be asked before showValues creates the columns. Read-only flags and pick lists are
    // set on the first load only.
    const bool first = m_grid->model()->columnCount() == 0;
    QList<tableservice::GridField> fields;
    for (const SetColumn& c : m_columns)
        fields.append({c.field, c.title, c.format});
    tableservice::showValues(m_grid, data, fields);
    m_grid->model()->setEditable(true);
    if (!first)
        return;
    for (const SetColumn& c : m_columns) {
        const int col = m_grid->logicalColumn(QString::fromLatin1(c.field));
        core::GridModel::Column mc = m_grid->model()->column(col);
        mc.readOnly = c.readOnly;
        m_grid->model()->setColumn(col, mc);
        if (!c.picks.isEmpty())
            m_grid->setPickList(QString::fromLatin1(c.field), c.picks);
    }
}

void MasterGrid::post()
{
    m_grid->commitEdit();
}

void MasterGrid::append(const PendingRow& row, const QString& focusField)
{
    post();
    QVariantList line;
    for (const QString& f : std::as_const(m_fields))
        line << valueOf(row.values, f);
    const int r = m_grid->model()->appendRow(line);
    // m_rows grows before the row becomes current, because currentRow answers -1 for a row beyond
    // its end.
    m_rows.append(row);
    m_grid->setCurrentRow(r);
    const int col = m_grid->logicalColumn(focusField);
    const QModelIndex at = m_grid->model()->rowIndex(r, col);
    if (at.isValid()) {
        m_grid->view()->setCurrentIndex(at);
        m_grid->view()->setFocus();
        m_grid->view()->edit(at);
    }
}

bool MasterGrid::removeCurrent()
{
    post();
    const int r = currentRow();
    if (r < 0)
        return false;
    PendingRow gone = m_rows.at(r);
    // Only a row that already has a key in the database needs a deletion written; a newly inserted
    // one just disappears.
    if (gone.state != PendingRow::State::Inserted && gone.key > 0) {
        gone.state = PendingRow::State::Deleted;
        m_deleted.append(gone);
    }
    m_rows.removeAt(r);
    m_grid->model()->removeRowAt(r);
    return true;
}

void MasterGrid::dropWritten(qint64 key)
{
    post();
    // Keys of 0 or less are ignored, as they don't identify one stored row.
    if (key <= 0)
        return;
    for (int r = 0; r < m_rows.size(); ++r)
        if (m_rows.at(r).key == key) {
            m_rows.removeAt(r);
            m_grid->model()->removeRowAt(r);
            break;
        }
    m_loaded.removeIf([key](const PendingRow& p) { return p.key == key; });
    m_deleted.removeIf([key](const PendingRow& p) { return p.key == key; });
}

QList<PendingRow> MasterGrid::pending()
{
    post();
    QList<PendingRow> out;
    for (int r = 0; r < m_rows.size(); ++r) {
        // Works on a copy, so m_rows keeps the loaded values and repeated calls give the same
        // answer. A cell set back to its old value leaves the row unchanged again.
        PendingRow p = m_rows.at(r);
        for (const QString& f : std::as_const(m_fields)) {
            const QVariant now = m_grid->model()->value(r, f);
            // The value goes back under the spelling the row already uses, so no second entry for
            // the same field arises.
            QString key = f;
            for (auto it = p.values.constBegin(); it != p.values.constEnd(); ++it)
                if (it.key().compare(f, Qt::CaseInsensitive) == 0)
                    key = it.key();
            // Compared before the new value overwrites the old one. Inserted rows keep their state
            // whatever is edited.
            if (p.state == PendingRow::State::Unchanged && !(p.values.value(key) == now))
                p.state = PendingRow::State::Updated;
            p.values.insert(key, now);
        }
        out.append(p);
    }
    out += m_deleted;
    return out;
}

bool MasterGrid::isDirty()
{
    // The open edit is posted by pending, so a half-typed cell counts too, and so does a deletion
    // alone.
    for (const PendingRow& p : pending())
        if (p.state != PendingRow::State::Unchanged)
            return true;
    return false;
}

int MasterGrid::currentRow() const
{
    const int r = m_grid->currentRow();
    return r >= 0 && r < m_rows.size() ? r : -1;
}

qint64 MasterGrid::currentKey() const
{
    const int r = currentRow();
    return r < 0 ? 0 : m_rows.at(r).key;
}

QVariant MasterGrid::value(int row, const QString& field) const
{
    // A negative row is accepted, so currentRow's -1 can be passed straight in.
    return row < 0 ? QVariant() : m_grid->model()->value(row, field);
}

void MasterGrid::setValue(int row, const QString& field, const QVariant& v)
{
    if (row >= 0)
        m_grid->model()->setValue(row, field, v);
}

int MasterGrid::rowCount() const
{
    return int(m_rows.size());
}

void MasterGrid::setFilter(std::function<bool(int row)> accepts)
{
    // An empty function removes the filter; wrapped in the lambda below it would throw when
    // called.
    if (!accepts) {
        m_grid->model()->setRowPredicate({});
        return;
    }
    m_grid->model()->setRowPredicate([accepts](const core::GridModel&, int row) { return accepts(row); });
}

} // namespace stock
