#include "core/logic/GridModel.h"

#include <QDate>
#include <QDateTime>
#include <QSqlField>

#include <cmath>

namespace core {

namespace {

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
    if (!(std::fabs(v) < 1e9))
        return false;
    const double scaled = v * double(Money::Scale);
    const double whole = std::nearbyint(scaled);
    if (std::fabs(scaled - whole) > 1e-4)
        return false;
    *out = Money::fromRaw(qint64(whole));
    return true;
}

// What a cell of a number column holds after an edit: an exact amount.
bool parseEdit(const QVariant& in, ColumnFormat format, QVariant* out)
{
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
    if (format == ColumnFormat::Date || format == ColumnFormat::DateTime) {
        const QDateTime dt = parseDbDateTime(in);
        if (!dt.isValid())
            return false;
        *out = dt;
        return true;
    }
    *out = in;
    return true;
}

} // namespace

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

void GridModel::setQuery(Db& db, const QString& sql, const Params& params)
{
    QList<QVariant> cells;
    int rows = 0;
    QStringList fields;
    QList<int> types;
    auto take = [&](const Row& r) {
        if (fields.isEmpty() && types.isEmpty()) {
            const QSqlRecord& rec = r.record();
            for (int i = 0; i < rec.count(); ++i) {
                fields.append(rec.fieldName(i));
                types.append(rec.field(i).metaType().id());
            }
        }
    };
    db.forEach(sql, params, [&](const Row& r) {
        if (rows == 0)
            take(r);
        const QSqlRecord& rec = r.record();
        const int n = int(fields.size());
        for (int i = 0; i < n; ++i)
            cells.append(rec.value(i));
        ++rows;
    });
    QString select = sql.trimmed();
    while (select.endsWith(QLatin1Char(';')))
        select.chop(1);
    if (fields.isEmpty() && select.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)) {
        // No row tells the field names; the same statement joined to one row of nothing
        // answers them as a row of nulls.
        db.forEach(QStringLiteral("SELECT q.* FROM (SELECT 1 AS kalo_one) one LEFT JOIN (%1) q ON 1 = 1")
                       .arg(select),
                   params, take);
    }
    resetRows(std::move(cells), rows, fields, types);
}

void GridModel::setRows(const QStringList& fields, const QList<QVariantList>& rows)
{
    QList<QVariant> cells;
    cells.reserve(qsizetype(rows.size()) * fields.size());
    for (const QVariantList& r : rows)
        for (int c = 0; c < fields.size(); ++c)
            cells.append(r.value(c));
    resetRows(std::move(cells), int(rows.size()), fields, {});
}

void GridModel::clear()
{
    beginResetModel();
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
    const bool sameFields = fields == this->fields();
    m_cells = std::move(cells);
    m_rowCount = rows;
    if (!sameFields) {
        m_columns.clear();
        for (const QString& f : fields)
            m_columns.append(Column{f, f});
        detectColumns(fields, metaTypes);
    }
    m_exposed = qMin(m_rowCount, m_batch);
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
            for (int row = 0; row < m_rowCount; ++row) {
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
    const QVariant& v = cell(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        return col.format == ColumnFormat::Check ? QVariant() : QVariant(formatCell(v, col.format));
    case Qt::EditRole:
        if (isNumberFormat(col.format) && !v.isNull())
            return formatCell(v, ColumnFormat::Quantity);
        return v;
    case Qt::CheckStateRole:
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
    if (!index.isValid() || index.row() >= m_exposed || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const Column& col = m_columns.at(index.column());
    QVariant stored;
    if (col.format == ColumnFormat::Check) {
        if (role != Qt::CheckStateRole && role != Qt::EditRole)
            return false;
        const bool on = role == Qt::CheckStateRole
            ? value.toInt() == Qt::Checked
            : value.toInt() != 0;
        stored = on ? 1 : 0;
    } else {
        if (role != Qt::EditRole || !parseEdit(value, col.format, &stored))
            return false;
    }
    if (editFilter && !editFilter(index.row(), index.column(), stored))
        return false;
    setValue(index.row(), col.field, stored);
    return true;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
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
    return !parent.isValid() && m_exposed < m_rowCount;
}

void GridModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || m_exposed >= m_rowCount)
        return;
    // Each batch as large as what the view has, so the end is a few steps away.
    const int more = qMin(qMax(m_batch, m_exposed), m_rowCount - m_exposed);
    beginInsertRows(QModelIndex(), m_exposed, m_exposed + more - 1);
    m_exposed += more;
    endInsertRows();
}

void GridModel::fetchAll()
{
    if (m_exposed >= m_rowCount)
        return;
    beginInsertRows(QModelIndex(), m_exposed, m_rowCount - 1);
    m_exposed = m_rowCount;
    endInsertRows();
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
    m_columns[c] = col;
    m_sums.remove(c);
    emit headerDataChanged(Qt::Horizontal, c, c);
    if (m_exposed > 0)
        emit dataChanged(index(0, c), index(m_exposed - 1, c));
    emit footerChanged();
}

QVariant GridModel::value(int row, const QString& field) const
{
    const int c = fieldIndex(field);
    if (c < 0)
        throw DbError(QStringLiteral("表格中没有字段 %1").arg(field));
    return cell(row, c);
}

void GridModel::setValue(int row, const QString& field, const QVariant& value)
{
    const int c = fieldIndex(field);
    if (c < 0)
        throw DbError(QStringLiteral("表格中没有字段 %1").arg(field));
    m_cells[qsizetype(row) * m_columns.size() + c] = value;
    m_modified.insert(row);
    m_sums.remove(c);
    if (row < m_exposed) {
        const QModelIndex i = index(row, c);
        emit dataChanged(i, i);
    }
    emit footerChanged();
}

int GridModel::appendRow(const QVariantList& values)
{
    fetchAll();
    const int at = m_rowCount;
    beginInsertRows(QModelIndex(), at, at);
    for (int c = 0; c < m_columns.size(); ++c)
        m_cells.append(values.value(c));
    ++m_rowCount;
    m_exposed = m_rowCount;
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
    const bool shown = row < m_exposed;
    if (shown)
        beginRemoveRows(QModelIndex(), row, row);
    m_cells.remove(qsizetype(row) * m_columns.size(), m_columns.size());
    --m_rowCount;
    if (shown) {
        --m_exposed;
        endRemoveRows();
    }
    QSet<int> shifted;
    for (int r : std::as_const(m_modified))
        if (r != row)
            shifted.insert(r > row ? r - 1 : r);
    m_modified = shifted;
    invalidateSums();
    emit footerChanged();
}

Money GridModel::sum(int col) const
{
    if (col < 0 || col >= m_columns.size())
        return {};
    const auto it = m_sums.constFind(col);
    if (it != m_sums.constEnd())
        return *it;
    Money total;
    for (int row = 0; row < m_rowCount; ++row) {
        const QVariant& v = cell(row, col);
        if (v.isNull())
            continue;
        Money m;
        if (v.metaType().id() == QMetaType::Double && fastAmount(v.toDouble(), &m))
            ;
        else if (v.metaType() == QMetaType::fromType<Money>())
            m = v.value<Money>();
        else if (isNumberType(v.metaType().id()))
            m = Money::fromVariant(v);
        else if (!Money::tryParse(v.toString(), &m))
            continue;
        total += m;
    }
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
    return core::footerText(c.footer, c.format, c.footer == FooterKind::Sum ? sum(col) : Money(),
                            totalRows());
}

void GridModel::invalidateSums() const
{
    m_sums.clear();
}

} // namespace core
