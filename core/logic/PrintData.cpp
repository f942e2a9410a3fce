/*
 * Gives a print its values by row number and field name, whether they come from query rows, a
 * screen's model or fixed lists. PrintData finds the source by name, and the source then answers
 * value. For a field the source knows, a row out of range gives an empty value with found still
 * true. Values from query rows and query models go through normalised first, so dates and amounts
 * arrive typed.
 */
#include "core/logic/PrintData.h"

#include <QAbstractItemModel>
#include <QSqlField>
#include <QSqlQueryModel>

namespace core {

namespace {

// PostgreSQL hands decimals over as text; they are amounts all the same, so both engines
// print and add them alike.
// SQLite keeps date-times as text "YYYY-MM-DD HH:MM:SS"; they print as the dates they are.
bool looksLikeDbDateTime(const QString& s)
{
    // The length is tested first, so the fixed positions can be read. This checks the shape only:
    // a month of 13 passes here and is left to the isValid test in normalised.
    if (s.size() != 19 || s.at(4) != QLatin1Char('-') || s.at(7) != QLatin1Char('-') || s.at(10) != QLatin1Char(' ')
        || s.at(13) != QLatin1Char(':') || s.at(16) != QLatin1Char(':'))
        return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
        if (!s.at(i).isDigit())
            return false;
    return true;
}

QVariant normalised(const QVariant& v, const QSqlField& field)
{
    if (v.metaType().id() == QMetaType::QString && looksLikeDbDateTime(v.toString())) {
        const QDateTime dt = parseDbDateTime(v);
        if (dt.isValid())
            return dt;
    }
    // The column's type decides, not the text: "12.50" from a Double column becomes Money, while
    // the same text from a text column stays text. So does text that Money cannot parse.
    if (v.metaType().id() == QMetaType::QString && !v.isNull()
        && (field.metaType().id() == QMetaType::Double || field.metaType().id() == QMetaType::LongLong
            || field.metaType().id() == QMetaType::Int)) {
        Money m;
        if (Money::tryParse(v.toString(), &m))
            return QVariant::fromValue(m);
    }
    return v;
}

} // namespace

QStringList RowsDataSource::fieldNames() const
{
    QStringList out;
    // Names come from the first row, so an empty result has none.
    if (!m_rows.isEmpty())
        for (int i = 0; i < m_rows.first().count(); ++i)
            out << m_rows.first().fieldName(i);
    return out;
}

QVariant RowsDataSource::value(int row, const QString& field, bool* found) const
{
    if (row < 0 || row >= m_rows.size()) {
        *found = !m_rows.isEmpty() && m_rows.first().has(field);
        return {};
    }
    const Row& r = m_rows.at(row);
    *found = r.has(field);
    return *found ? normalised(r.value(field), r.record().field(field)) : QVariant();
}

ModelDataSource::ModelDataSource(const QAbstractItemModel* model, int current) : m_model(model), m_current(current) {}

int ModelDataSource::rowCount() const
{
    // The QPointer turns null once the model is deleted; the source then acts as an empty one.
    return m_model ? m_model->rowCount() : 0;
}

QStringList ModelDataSource::fieldNames() const
{
    QStringList out;
    if (m_model)
        for (int c = 0; c < m_model->columnCount(); ++c)
            out << m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return out;
}

QVariant ModelDataSource::value(int row, const QString& field, bool* found) const
{
    *found = false;
    if (!m_model)
        return {};
    // Built at the first lookup and kept, so the model needs its final headers by then. Of two
    // headers equal without case, the later column wins.
    if (m_columns.isEmpty())
        for (int c = 0; c < m_model->columnCount(); ++c)
            m_columns.insert(m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toLower(), c);
    const auto it = m_columns.constFind(field.toLower());
    if (it == m_columns.constEnd())
        return {};
    *found = true;
    if (row < 0 || row >= m_model->rowCount())
        return {};
    // The edit role holds the raw value where a model shows a formatted one.
    const QModelIndex idx = m_model->index(row, *it);
    const QVariant raw = m_model->data(idx, Qt::EditRole);
    const QVariant v = raw.isValid() ? raw : m_model->data(idx, Qt::DisplayRole);
    // A query model can tell the column's type, which normalised needs; values of other models go
    // out unchanged.
    if (const auto* q = qobject_cast<const QSqlQueryModel*>(m_model.data()))
        return normalised(v, q->record().field(*it));
    return v;
}

QVariant ValuesDataSource::value(int row, const QString& field, bool* found) const
{
    *found = false;
    for (int c = 0; c < m_fields.size(); ++c)
        if (m_fields.at(c).compare(field, Qt::CaseInsensitive) == 0) {
            *found = true;
            if (row < 0 || row >= m_rows.size() || c >= m_rows.at(row).size())
                return {};
            return m_rows.at(row).at(c);
        }
    return {};
}

void PrintData::addDataset(const QString& name, std::shared_ptr<PrintDataSource> ds)
{
    for (auto& [n, d] : datasets)
        if (n.compare(name, Qt::CaseInsensitive) == 0) {
            // Replaced in place: the position and the spelling of the name first added stay.
            d = std::move(ds);
            return;
        }
    datasets.append({name, std::move(ds)});
}

PrintDataSource* PrintData::dataset(const QString& name) const
{
    for (const auto& [n, d] : datasets)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return d.get();
    return nullptr;
}

QStringList PrintData::datasetNames() const
{
    QStringList out;
    for (const auto& [n, d] : datasets)
        out << n;
    return out;
}

} // namespace core
