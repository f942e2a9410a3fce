#include "core/logic/GridModel.h"

#include <QDate>
#include <QDateTime>
#include <QSqlField>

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
    QList<QVariantList> rows;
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
        take(r);
        QVariantList values;
        values.reserve(r.count());
        for (int i = 0; i < r.count(); ++i)
            values.append(r.value(i));
        rows.append(std::move(values));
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
    resetRows(std::move(rows), fields, types);
}

void GridModel::setRows(const QStringList& fields, const QList<QVariantList>& rows)
{
    QList<QVariantList> copy = rows;
    for (QVariantList& r : copy)
        while (r.size() < fields.size())
            r.append(QVariant());
    resetRows(std::move(copy), fields, {});
}

void GridModel::clear()
{
    beginResetModel();
    m_columns.clear();
    m_rows.clear();
    m_exposed = 0;
    m_modified.clear();
    invalidateSums();
    endResetModel();
    emit footerChanged();
}

void GridModel::resetRows(QList<QVariantList> rows, const QStringList& fields, const QList<int>& metaTypes)
{
    beginResetModel();
    const bool sameFields = fields == this->fields();
    m_rows = std::move(rows);
    if (!sameFields)
        detectColumns(fields, metaTypes);
    m_exposed = qMin(int(m_rows.size()), m_batch);
    m_modified.clear();
    invalidateSums();
    endResetModel();
    emit footerChanged();
}

void GridModel::detectColumns(const QStringList& fields, const QList<int>& metaTypes)
{
    m_columns.clear();
    for (int c = 0; c < fields.size(); ++c) {
        Column col;
        col.field = fields[c];
        col.title = fields[c];
        int type = c < metaTypes.size() ? metaTypes[c] : QMetaType::UnknownType;
        // SQLite declares a DECIMAL or a date column as text; its values tell.
        if (!isNumberType(type)) {
            for (const QVariantList& r : m_rows) {
                if (!r.at(c).isNull()) {
                    const int v = r.at(c).metaType().id();
                    if (isNumberType(v) || v == QMetaType::QDateTime || v == QMetaType::QDate)
                        type = v;
                    else if (r.at(c).metaType() == QMetaType::fromType<Money>())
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
        m_columns.append(col);
    }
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
    const QVariant& v = m_rows.at(index.row()).at(index.column());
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
    return !parent.isValid() && m_exposed < m_rows.size();
}

void GridModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || m_exposed >= m_rows.size())
        return;
    const int more = qMin(m_batch, int(m_rows.size()) - m_exposed);
    beginInsertRows(QModelIndex(), m_exposed, m_exposed + more - 1);
    m_exposed += more;
    endInsertRows();
}

void GridModel::fetchAll()
{
    if (m_exposed >= m_rows.size())
        return;
    beginInsertRows(QModelIndex(), m_exposed, int(m_rows.size()) - 1);
    m_exposed = int(m_rows.size());
    endInsertRows();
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
    return m_rows.at(row).at(c);
}

void GridModel::setValue(int row, const QString& field, const QVariant& value)
{
    const int c = fieldIndex(field);
    if (c < 0)
        throw DbError(QStringLiteral("表格中没有字段 %1").arg(field));
    m_rows[row][c] = value;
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
    QVariantList r = values;
    while (r.size() < m_columns.size())
        r.append(QVariant());
    fetchAll();
    const int at = int(m_rows.size());
    beginInsertRows(QModelIndex(), at, at);
    m_rows.append(r);
    m_exposed = int(m_rows.size());
    endInsertRows();
    m_modified.insert(at);
    invalidateSums();
    emit footerChanged();
    return at;
}

void GridModel::removeRowAt(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const bool shown = row < m_exposed;
    if (shown)
        beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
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
    for (const QVariantList& r : m_rows) {
        const QVariant& v = r.at(col);
        if (v.isNull())
            continue;
        Money m;
        if (v.metaType() == QMetaType::fromType<Money>())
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
