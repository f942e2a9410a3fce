// The datasets a print reads: rows with a current row and fields found by name without case.
#pragma once
#include "core/logic/Db.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class QAbstractItemModel;

namespace core {

class PrintDataSource
{
public:
    virtual ~PrintDataSource() = default;
    virtual int rowCount() const = 0;
    virtual QStringList fieldNames() const = 0;
    // The value of a field in a row; `found` false for a field the dataset lacks.
    virtual QVariant value(int row, const QString& field, bool* found) const = 0;
    // The row the calling screen stands on (0 when it has none).
    virtual int currentRow() const { return 0; }
};

// Rows read with Db::query; the current row is the given one.
class RowsDataSource : public PrintDataSource
{
public:
    explicit RowsDataSource(Rows rows, int current = 0) : m_rows(std::move(rows)), m_current(current) {}
    int rowCount() const override { return int(m_rows.size()); }
    QStringList fieldNames() const override;
    QVariant value(int row, const QString& field, bool* found) const override;
    int currentRow() const override { return m_current; }

private:
    Rows m_rows;
    int m_current;
};

// A screen's model (a query model or one of ours): fields are its column headers.
class ModelDataSource : public PrintDataSource
{
public:
    explicit ModelDataSource(const QAbstractItemModel* model, int current = 0);
    int rowCount() const override;
    QStringList fieldNames() const override;
    QVariant value(int row, const QString& field, bool* found) const override;
    int currentRow() const override { return m_current; }

private:
    QPointer<const QAbstractItemModel> m_model;
    int m_current;
    mutable QHash<QString, int> m_columns;   // lower-case header to column
};

// Named fixed values: a sample row for the designer, or a dataset built by a test.
class ValuesDataSource : public PrintDataSource
{
public:
    ValuesDataSource(QStringList fields, QList<QVariantList> rows, int current = 0)
        : m_fields(std::move(fields)), m_rows(std::move(rows)), m_current(current) {}
    int rowCount() const override { return int(m_rows.size()); }
    QStringList fieldNames() const override { return m_fields; }
    QVariant value(int row, const QString& field, bool* found) const override;
    int currentRow() const override { return m_current; }

private:
    QStringList m_fields;
    QList<QVariantList> m_rows;
    int m_current;
};

// What one print reads: its datasets by report name ("RMDSQueryMaster") and its variables.
struct PrintData
{
    QList<std::pair<QString, std::shared_ptr<PrintDataSource>>> datasets;
    QHash<QString, QVariant> variables;

    void addDataset(const QString& name, std::shared_ptr<PrintDataSource> ds);
    // Dataset names match without case, as field names do.
    PrintDataSource* dataset(const QString& name) const;
    QStringList datasetNames() const;
};

// The report name of a screen's dataset: "RMDS" and the component's name.
inline QString reportDatasetName(const QString& componentName)
{
    return QStringLiteral("RMDS") + componentName;
}

} // namespace core
