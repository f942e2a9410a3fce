/*
 * Holds a grid's rows in one flat block of cells and presents them to the view through two
 * translations. m_order and m_position map between rows as read and places as shown while a sort
 * or filter is on, and m_exposed limits how many of those places the view knows. Loading goes
 * through readGridRows and resetRows, which detects columns for new fields or rebuilds the order
 * for known ones; sort and filter calls go through arrangeRows. Edits from the view pass through
 * parseEdit and editFilter before setValue stores them. Changes to rows or arrangement drop the
 * cached sums and then emit footerChanged, so that footers are computed afresh.
 */
#include "core/logic/GridModel.h"

#include <QCollator>
#include <QDate>
#include <QDateTime>
#include <QSqlField>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace core {

namespace {

// Bool is not in the list, so a column of bools is not detected as a number column and stays Text.
bool isNumberType(int id)
{
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// SQLite hands DECIMAL values over as the doubles nearest to them; such a double scaled to
// ten-thousandths lies next to a whole number, which is the amount. Anything else takes the
// careful way.
bool fastAmount(double v, Money* out)
{
    // Written as a negated comparison so that NaN is refused too. Below 1e9 the scaled value stays
    // under 1e13, where a double still holds whole numbers exactly and the cast to qint64 cannot
    // overflow.
    if (!(std::fabs(v) < 1e9))
        return false;
    const double scaled = v * double(Money::Scale);
    const double whole = std::nearbyint(scaled);
    // With ten-thousandths, 12.5 scales to 125000 and is taken, while 0.12345 scales to 1234.5,
    // half a unit from a whole number, and is left to the slower conversion.
    if (std::fabs(scaled - whole) > 1e-4)
        return false;
    *out = Money::fromRaw(qint64(whole));
    return true;
}

// The amount a cell holds, however the engine or the caller gave it; false for an empty
// cell or a text that is no number.
bool amountOf(const QVariant& v, Money* out)
{
    if (v.isNull())
        return false;
    // A double that fastAmount refuses is not lost: it goes on to the number branch below and is
    // converted by Money::fromVariant.
    if (v.metaType().id() == QMetaType::Double && fastAmount(v.toDouble(), out))
        return true;
    if (v.metaType() == QMetaType::fromType<Money>()) {
        *out = v.value<Money>();
        return true;
    }
    if (isNumberType(v.metaType().id())) {
        *out = Money::fromVariant(v);
        return true;
    }
    return Money::tryParse(v.toString(), out);
}

// What a cell of a number column holds after an edit: an exact amount.
bool parseEdit(const QVariant& in, ColumnFormat format, QVariant* out)
{
    // Clearing a cell is a valid edit in every format: null, empty or blank input stores a null
    // and reports success.
    if (in.isNull() || in.toString().trimmed().isEmpty()) {
        *out = QVariant();
        return true;
    }
    if (isNumberFormat(format)) {
        Money m;
        if (in.metaType() == QMetaType::fromType<Money>())
            m = in.value<Money>();
        else if (isNumberType(in.metaType().id()))
            m = Money::fromVariant(in);
        else if (!Money::tryParse(in.toString(), &m))
            return false;
        *out = QVariant::fromValue(m);
        return true;
    }
    // Both formats store a QDateTime, so a Date column keeps a full date and time and only its
    // display is cut to the day.
    if (format == ColumnFormat::Date || format == ColumnFormat::DateTime) {
        const QDateTime dt = parseDbDateTime(in);
        if (!dt.isValid())
            return false;
        *out = dt;
        return true;
    }
    if (format == ColumnFormat::Time) {
        const QTime t = timeOfDay(in);
        if (!t.isValid())
            return false;
        *out = t;
        return true;
    }
    *out = in;
    return true;
}

} // namespace

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

GridRows readGridRows(Db& db, const QString& sql, const Params& params, const std::function<void(int rows)>& onRow,
                      bool streamed)
{
    GridRows out;
    QSqlRecord fields;
    // The values are moved out of the list handed in, so it must not be read after the loop. The
    // row is already counted when onRow is called, so the first call gets 1. An exception from
    // onRow leaves this function without a result.
    db.forEachValues(sql, params, [&](QVariantList& values) {
        for (QVariant& v : values)
            out.cells.append(std::move(v));
        ++out.rows;
        if (onRow)
            onRow(out.rows);
    }, &fields, streamed);
    // The record is filled by the read above, so names and types can be taken only once it has
    // finished.
    for (int i = 0; i < fields.count(); ++i) {
        out.fields.append(fields.fieldName(i));
        out.metaTypes.append(fields.field(i).metaType().id());
    }
    // The statement may become a subquery, where a closing semicolon would be a syntax error:
    // "SELECT a FROM t;;" becomes "SELECT a FROM t".
    QString select = sql.trimmed();
    while (select.endsWith(QLatin1Char(';')))
        select.chop(1);
    // Only a statement that begins with SELECT is asked a second time; another kind keeps an empty
    // field list. When the subquery has no rows, the left join still yields its single left row,
    // so each field is appended once.
    if (out.fields.isEmpty() && select.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)) {
        // A driver that tells no fields without a row: the same statement joined to one row
        // of nothing answers them as a row of nulls.
        db.forEach(QStringLiteral("SELECT q.* FROM (SELECT 1 AS kalo_one) one LEFT JOIN (%1) q ON 1 = 1").arg(select),
                   params, [&](const Row& r) {
                       const QSqlRecord& rec = r.record();
                       for (int i = 0; i < rec.count(); ++i) {
                           out.fields.append(rec.fieldName(i));
                           out.metaTypes.append(rec.field(i).metaType().id());
                       }
                   });
    }
    return out;
}

// The read finishes before the model is touched, so an exception from the statement leaves the
// rows shown so far in place.
void GridModel::setQuery(Db& db, const QString& sql, const Params& params)
{
    setReadRows(readGridRows(db, sql, params));
}

void GridModel::setReadRows(GridRows rows)
{
    resetRows(std::move(rows.cells), rows.rows, rows.fields, rows.metaTypes);
}

void GridModel::setRows(const QStringList& fields, const QList<QVariantList>& rows)
{
    QList<QVariant> cells;
    cells.reserve(qsizetype(rows.size()) * fields.size());
    // A row shorter than the field list is padded with invalid values and a longer one is cut.
    // Cell positions are computed as row times column count, so each row must fill exactly that
    // many cells.
    for (const QVariantList& r : rows)
        for (int c = 0; c < fields.size(); ++c)
            cells.append(r.value(c));
    resetRows(std::move(cells), int(rows.size()), fields, {});
}

// The columns go as well as the rows, so a later load with fields finds a different field list,
// detects its columns anew and starts without sort or filter.
void GridModel::clear()
{
    beginResetModel();
    resetArrangement();
    m_columns.clear();
    m_cells.clear();
    m_rowCount = 0;
    m_exposed = 0;
    m_modified.clear();
    invalidateSums();
    endResetModel();
    emit footerChanged();
}

void GridModel::resetRows(QList<QVariant> cells, int rows, const QStringList& fields, const QList<int>& metaTypes)
{
    beginResetModel();
    // The comparison is exact, including case and order of the fields, and must be made before
    // m_columns is rebuilt. It decides whether column settings, sort and filters survive the load.
    const bool sameFields = fields == this->fields();
    m_cells = std::move(cells);
    m_rowCount = rows;
    if (!sameFields) {
        // Sort and filter refer to columns by number, and those numbers would point at other
        // fields now.
        resetArrangement();
        m_columns.clear();
        for (const QString& f : fields)
            m_columns.append(Column{f, f});
        detectColumns(fields, metaTypes);
    } else if (m_ordered) {
        // orderedRows reads the cells and the row count, so both are already replaced at this
        // point.
        m_order = orderedRows();
        // Filtered-out rows keep the -1. With five rows and an order of 4, 1 the positions are -1,
        // 1, -1, -1, 0.
        m_position = QList<int>(m_rowCount, -1);
        for (int i = 0; i < m_order.size(); ++i)
            m_position[m_order[i]] = i;
    }
    m_exposed = qMin(shownRows(), m_batch);
    m_modified.clear();
    invalidateSums();
    endResetModel();
    emit footerChanged();
}

void GridModel::detectColumns(const QStringList& fields, const QList<int>& metaTypes)
{
    QList<Column> columns;
    for (int c = 0; c < fields.size(); ++c) {
        Column col;
        col.field = fields[c];
        col.title = fields[c];
        int type = c < metaTypes.size() ? metaTypes[c] : QMetaType::UnknownType;
        // SQLite declares a DECIMAL or a date column as text; its values tell.
        if (!isNumberType(type)) {
            // The first value that is not null decides and the search stops there. If a
            // text-declared column has nulls in two rows and then a double, it becomes a number
            // column; if text comes first, the declared type stands.
            for (int row = 0; row < m_rowCount; ++row) {
                // The row width is taken from the new field list, because m_columns gets its
                // detected columns only at the end.
                const QVariant& value = m_cells.at(qsizetype(row) * fields.size() + c);
                if (!value.isNull()) {
                    const int v = value.metaType().id();
                    if (isNumberType(v) || v == QMetaType::QDateTime || v == QMetaType::QDate)
                        type = v;
                    else if (value.metaType() == QMetaType::fromType<Money>())
                        type = QMetaType::Double;
                    break;
                }
            }
        }
        if (isNumberType(type)) {
            col.format = ColumnFormat::Quantity;
            col.dataType = 2;
        } else if (type == QMetaType::QDateTime) {
            col.format = ColumnFormat::DateTime;
            col.dataType = 3;
        } else if (type == QMetaType::QDate) {
            col.format = ColumnFormat::Date;
            col.dataType = 3;
        }
        col.baseFormat = col.format;
        columns.append(col);
    }
    m_columns = columns;
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    // The view is told only of the rows exposed so far, not of all rows read. A table's cells have
    // no children, hence 0 under a valid parent.
    return parent.isValid() ? 0 : m_exposed;
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_exposed || index.column() >= m_columns.size())
        return {};
    const Column& col = m_columns.at(index.column());
    // The index carries a shown place, which has to be translated to the row as read before the
    // cell is fetched.
    const QVariant& v = cell(shownRow(index.row()), index.column());
    switch (role) {
    case Qt::DisplayRole:
        return col.format == ColumnFormat::Check ? QVariant() : QVariant(formatCell(v, col.format));
    case Qt::EditRole:
        // The editor gets the plain number without currency mark or capitals: a Money cell shown
        // as "￥12.50" opens as "12.5", a form that parseEdit can read back.
        if (isNumberFormat(col.format) && !v.isNull())
            return formatCell(v, ColumnFormat::Quantity);
        return v;
    case Qt::CheckStateRole:
        // A null cell converts to 0 and so shows unchecked.
        if (col.format == ColumnFormat::Check)
            return v.toInt() != 0 ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        if (isNumberFormat(col.format))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Either flag is enough here, because flags gives check columns the checkable flag and the
    // other columns the editable one.
    if (!index.isValid() || index.row() >= m_exposed || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const Column& col = m_columns.at(index.column());
    QVariant stored;
    if (col.format == ColumnFormat::Check) {
        if (role != Qt::CheckStateRole && role != Qt::EditRole)
            return false;
        // The two roles carry different values: a check state counts as on only when it equals
        // Qt::Checked, while an edit value counts as on when it is any number but zero. Both end
        // as a stored 1 or 0.
        const bool on = role == Qt::CheckStateRole
            ? value.toInt() == Qt::Checked
            : value.toInt() != 0;
        stored = on ? 1 : 0;
    } else {
        if (role != Qt::EditRole || !parseEdit(value, col.format, &stored))
            return false;
    }
    const int row = shownRow(index.row());
    // The filter runs after parsing, so it sees the value in the form to be stored, and it gets
    // the row as read rather than the shown place. A refusal leaves this cell as it was.
    if (editFilter && !editFilter(row, index.column(), stored))
        return false;
    setValue(row, col.field, stored);
    return true;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections out of range get the default of the base class, which numbers
    // the rows.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_columns.at(section).title;
    return {};
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const Column& col = m_columns.at(index.column());
    // The model-wide switch and the column's own setting must both allow editing. A check column
    // is made checkable but not editable, so no text editor opens over the box.
    if (m_editable && !col.readOnly) {
        if (col.format == ColumnFormat::Check)
            f |= Qt::ItemIsUserCheckable;
        else
            f |= Qt::ItemIsEditable;
    }
    return f;
}

bool GridModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_exposed < shownRows();
}

void GridModel::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid())
        fetchAll();
}

void GridModel::fetchAll()
{
    const int shown = shownRows();
    if (m_exposed >= shown)
        return;
    // The exposed count may change only between the begin and end calls, since the view asks for
    // rowCount when the insert ends. With 1000 of 2500 rows exposed, places 1000 to 2499 are
    // announced.
    beginInsertRows(QModelIndex(), m_exposed, shown - 1);
    m_exposed = shown;
    endInsertRows();
}

int GridModel::shownPosition(int row) const
{
    if (row < 0 || row >= m_rowCount)
        return -1;
    return m_ordered ? m_position.at(row) : row;
}

QModelIndex GridModel::rowIndex(int row, int col) const
{
    const int at = shownPosition(row);
    // A row that passes the filter but lies beyond the exposed batch has a place and still no
    // index, because the view does not know it.
    return at >= 0 && at < m_exposed ? index(at, col) : QModelIndex();
}

void GridModel::sort(int column, Qt::SortOrder order)
{
    // A column out of range is stored as -1, which means no sort.
    m_sortColumn = column >= 0 && column < m_columns.size() ? column : -1;
    m_sortOrder = order;
    arrangeRows();
}

void GridModel::setRowFilter(const QString& text, const QList<int>& columns)
{
    m_filterText = text;
    m_filterWords = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    m_filterColumns = columns;
    arrangeRows();
}

void GridModel::setRowPredicate(RowPredicate accepts)
{
    m_rowPredicate = std::move(accepts);
    arrangeRows();
}

// Only clears the state, without telling the view; clear and resetRows call it inside a model
// reset, which covers the change.
void GridModel::resetArrangement()
{
    m_ordered = false;
    m_order.clear();
    m_position.clear();
    m_sortColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
    m_filterText.clear();
    m_filterWords.clear();
    m_filterColumns.clear();
    m_rowPredicate = {};
}

// The view is handed the rows again from the top: the places of all rows may change.
void GridModel::arrangeRows()
{
    // The old rows are withdrawn before the order changes, so the view never reads a place through
    // a half-built mapping. Persistent indexes to these rows become invalid.
    if (m_exposed > 0) {
        beginRemoveRows(QModelIndex(), 0, m_exposed - 1);
        m_exposed = 0;
        endRemoveRows();
    }
    // Without sort, words or predicate the maps stay empty and a shown place equals its row, so
    // plain lists pay nothing for the translation.
    m_ordered = m_sortColumn >= 0 || !m_filterWords.isEmpty() || m_rowPredicate;
    m_order.clear();
    m_position.clear();
    if (m_ordered) {
        m_order = orderedRows();
        m_position = QList<int>(m_rowCount, -1);
        for (int i = 0; i < m_order.size(); ++i)
            m_position[m_order[i]] = i;
    }
    const int now = qMin(shownRows(), m_batch);
    if (now > 0) {
        beginInsertRows(QModelIndex(), 0, now - 1);
        m_exposed = now;
        endInsertRows();
    }
    // Sums cover the rows that pass the filter, so a new filter makes the cached ones stale.
    invalidateSums();
    emit footerChanged();
}

bool GridModel::passesFilter(int row) const
{
    // The predicate comes first, so a row it rejects costs no formatting of cell texts.
    if (m_rowPredicate && !m_rowPredicate(*this, row))
        return false;
    if (m_filterWords.isEmpty())
        return true;
    QStringList texts;
    // The words are compared with the formatted text, as the user sees it, so "￥12" finds an
    // amount in a Money column. Check columns show no text and are skipped.
    auto take = [&](int c) {
        const Column& col = m_columns.at(c);
        if (col.format != ColumnFormat::Check)
            texts.append(formatCell(cell(row, c), col.format));
    };
    if (m_filterColumns.isEmpty())
        for (int c = 0; c < m_columns.size(); ++c)
            take(c);
    else
        for (int c : m_filterColumns)
            if (c >= 0 && c < m_columns.size())
                take(c);
    // Every word must be found, but each may be found in a different column: "bolt m8" matches a
    // row with "Bolt" in one column and "M8" in another.
    for (const QString& word : m_filterWords) {
        bool found = false;
        for (const QString& t : std::as_const(texts))
            if (t.contains(word, Qt::CaseInsensitive)) {
                found = true;
                break;
            }
        if (!found)
            return false;
    }
    return true;
}

QList<int> GridModel::orderedRows() const
{
    QList<int> rows;
    rows.reserve(m_rowCount);
    for (int r = 0; r < m_rowCount; ++r)
        if (passesFilter(r))
            rows.append(r);
    if (m_sortColumn < 0 || m_sortColumn >= m_columns.size())
        return rows;
    const int c = m_sortColumn;
    const Column& col = m_columns.at(c);
    const bool down = m_sortOrder == Qt::DescendingOrder;
    // Keys per row once, then a stable sort of the rows, so equal values keep the order read.
    auto sortBy = [&](const auto& key) {
        if (down)
            std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return key(b, a); });
        else
            std::stable_sort(rows.begin(), rows.end(), key);
    };
    // The Time format is not among these, so times are sorted by their shown text.
    if (isNumberFormat(col.format) || col.format == ColumnFormat::Check || col.format == ColumnFormat::Date
        || col.format == ColumnFormat::DateTime) {
        const bool dated = col.format == ColumnFormat::Date || col.format == ColumnFormat::DateTime;
        // The keys are indexed by row number, so the list spans all rows; entries of filtered-out
        // rows stay empty and are not looked at. Cells that do not read as a date or an amount
        // stay empty too.
        QList<std::optional<qint64>> keys(m_rowCount);
        for (int r : std::as_const(rows)) {
            const QVariant& v = cell(r, c);
            if (dated) {
                const QDateTime dt = parseDbDateTime(v);
                if (dt.isValid())
                    keys[r] = dt.toMSecsSinceEpoch();
            } else if (Money m; amountOf(v, &m)) {
                keys[r] = m.raw();
            }
        }
        sortBy([&](int a, int b) { return keys[a] < keys[b]; });   // an empty key is the least
    } else {
        QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
        // Numeric mode compares runs of digits by value, so "A2" comes before "A10".
        collator.setNumericMode(true);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<std::optional<QCollatorSortKey>> keys(m_rowCount);
        for (int r : std::as_const(rows))
            keys[r].emplace(collator.sortKey(formatCell(cell(r, c), col.format)));
        // Dereferencing is valid because the rows being sorted are the same ones that got a key
        // above.
        sortBy([&](int a, int b) { return keys[a]->compare(*keys[b]) < 0; });
    }
    return rows;
}

QVariantList GridModel::rowValues(int row) const
{
    QVariantList out;
    for (int c = 0; c < m_columns.size(); ++c)
        out.append(cell(row, c));
    return out;
}

int GridModel::fieldIndex(const QString& field) const
{
    // If several columns have the same name apart from case, the first one is returned, and the
    // calls that take a field name then work on that one.
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

QStringList GridModel::fields() const
{
    QStringList out;
    for (const Column& c : m_columns)
        out.append(c.field);
    return out;
}

void GridModel::setColumn(int c, const Column& col)
{
    // The index is not checked, so the caller must pass an existing column. A changed format also
    // changes sort keys and filter texts, but the rows keep their places until they are arranged
    // again.
    m_columns[c] = col;
    m_sums.remove(c);
    emit headerDataChanged(Qt::Horizontal, c, c);
    // With no exposed rows there is no valid range of cells to report.
    if (m_exposed > 0)
        emit dataChanged(index(0, c), index(m_exposed - 1, c));
    emit footerChanged();
}

QVariant GridModel::value(int row, const QString& field) const
{
    const int c = fieldIndex(field);
    // An unknown field throws instead of returning null, so a misspelt name is not taken for an
    // empty cell. The row must lie below totalRows.
    if (c < 0)
        throw DbError(QStringLiteral("表格中没有字段 %1").arg(field));
    return cell(row, c);
}

void GridModel::setValue(int row, const QString& field, const QVariant& value)
{
    const int c = fieldIndex(field);
    if (c < 0)
        throw DbError(QStringLiteral("表格中没有字段 %1").arg(field));
    // The value is stored as given, without the parsing that setData does, so callers choose its
    // type themselves.
    m_cells[qsizetype(row) * m_columns.size() + c] = value;
    m_modified.insert(row);
    // Only this column's sum depends on the cell; the others stay cached.
    m_sums.remove(c);
    // The row keeps its place until the list is sorted or filtered again, so an edited row
    // does not jump away from under the cursor.
    const QModelIndex i = rowIndex(row, c);
    // A row that is filtered out or not yet exposed has no index, and the view has nothing to
    // repaint for it.
    if (i.isValid())
        emit dataChanged(i, i);
    emit footerChanged();
}

// A row added shows at the end, whatever the sort or the filter, until they are applied again.
int GridModel::appendRow(const QVariantList& values)
{
    // Everything pending is exposed first, so that the new row directly follows the last row the
    // view knows and the announced position is true.
    fetchAll();
    const int at = m_rowCount;
    const int place = shownRows();
    beginInsertRows(QModelIndex(), place, place);
    // Missing values become invalid ones and surplus values are dropped, which keeps the block at
    // one value per column.
    for (int c = 0; c < m_columns.size(); ++c)
        m_cells.append(values.value(c));
    ++m_rowCount;
    if (m_ordered) {
        // The new row takes the highest row number and the last shown place. These differ under a
        // filter: with 10 rows of which 4 are shown, row 10 goes to place 4.
        m_order.append(at);
        m_position.append(place);
    }
    m_exposed = shownRows();
    endInsertRows();
    m_modified.insert(at);
    invalidateSums();
    emit footerChanged();
    return at;
}

void GridModel::removeRowAt(int row)
{
    if (row < 0 || row >= m_rowCount)
        return;
    // The place has to be read before the maps change. A row that is filtered out or not yet
    // exposed is removed without a signal to the view.
    const int place = shownPosition(row);
    const bool shown = place >= 0 && place < m_exposed;
    if (shown)
        beginRemoveRows(QModelIndex(), place, place);
    m_cells.remove(qsizetype(row) * m_columns.size(), m_columns.size());
    --m_rowCount;
    if (m_ordered) {
        if (place >= 0)
            m_order.removeAt(place);
        // Rows behind the removed one move up by one, so their numbers drop. Removing row 2 from
        // the order 4, 2, 0 leaves 4, 0, which becomes 3, 0. Row numbers kept by a caller shift in
        // the same way.
        for (int& r : m_order)
            if (r > row)
                --r;
        m_position = QList<int>(m_rowCount, -1);
        for (int i = 0; i < m_order.size(); ++i)
            m_position[m_order[i]] = i;
    }
    if (shown) {
        // The count drops before endRemoveRows, because the view asks for rowCount as soon as the
        // removal ends.
        --m_exposed;
        endRemoveRows();
    }
    // The marks of modified rows follow the same renumbering, and the mark of the removed row is
    // dropped.
    QSet<int> shifted;
    for (int r : std::as_const(m_modified))
        if (r != row)
            shifted.insert(r > row ? r - 1 : r);
    m_modified = shifted;
    invalidateSums();
    emit footerChanged();
}

// Adds up the shown rows, including those the view has not fetched, and keeps the result until a
// change drops it. Empty cells and texts that are no number add nothing.
Money GridModel::sum(int col) const
{
    if (col < 0 || col >= m_columns.size())
        return {};
    const auto it = m_sums.constFind(col);
    if (it != m_sums.constEnd())
        return *it;
    Money total;
    const int shown = shownRows();
    for (int i = 0; i < shown; ++i)
        if (Money m; amountOf(cell(shownRow(i), col), &m))
            total += m;
    m_sums.insert(col, total);
    return total;
}

QString GridModel::footerText(int col) const
{
    if (col < 0 || col >= m_columns.size())
        return {};
    const Column& c = m_columns.at(col);
    if (c.footer == FooterKind::None)
        return {};
    // A label column without its own text goes on to the shared function, which supplies the
    // common label.
    if (c.footer == FooterKind::Label && !c.footerLabel.isEmpty())
        return c.footerLabel;
    // The total is computed only for a sum footer, since the other kinds ignore it. The core::
    // prefix is needed because this member hides the free function of the same name.
    return core::footerText(c.footer, c.format, c.footer == FooterKind::Sum ? sum(col) : Money(),
                            shownRows());
}

// Can be const because the cache is mutable; sum fills it from a const method as well.
void GridModel::invalidateSums() const
{
    m_sums.clear();
}

} // namespace core
