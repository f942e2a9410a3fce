// The base master-data editor: one row of one table, numbered when new, saved in one batch,
// optionally followed at once by the next new row; the six simple editors derive from it.
#pragma once
#include "core/screens/UBase.h"
#include "stock/logic/MasterData.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

class QCheckBox;
class QComboBox;
class QPushButton;
class QWidget;

namespace Ui {
class TFrmBaseEditList;
}

namespace stock {

// One field of an editor's main group.
struct EditField
{
    enum class Kind { Text, Check, Date, Money, Lookup, Choice };
    QString column;
    QString caption;
    Kind kind = Kind::Text;
    QString lookupTable;        // Lookup: the other table and the column shown
    QString lookupColumn;
    QStringList choices;        // Choice
    bool hidden = false;
};

class TFrmBaseEditList : public core::TFrmBase, public core::MasterEditScreen
{
    Q_OBJECT
    Q_PROPERTY(bool bNew MEMBER bNew)
    Q_PROPERTY(QString SQL MEMBER SQL)
    Q_PROPERTY(QString TableName MEMBER TableName)
    Q_PROPERTY(QString Filter MEMBER Filter)
    Q_PROPERTY(QString dateField MEMBER dateField)
    Q_PROPERTY(QString keyField MEMBER keyField)
    Q_PROPERTY(QString keyValue MEMBER keyValue)
    Q_PROPERTY(QString TField MEMBER TField)
    Q_PROPERTY(QString TValue MEMBER TValue)
public:
    explicit TFrmBaseEditList(QWidget* parent = nullptr);
    ~TFrmBaseEditList() override;

    QString SQL;
    QString TableName;
    QString Filter;
    QString dateField;
    QString keyField;
    bool bSaved() const { return saved; }

    virtual void SetTable() {}
    void OpenRow(const QString& condition = {});
    // New-row defaults; editors extend it and call the base first.
    virtual void QueryNewRecord(PendingRow& row);
    virtual void QueryAfterScroll() {}

    // The field's control (a QLineEdit, QCheckBox, QComboBox or QDateEdit); null when none.
    QWidget* field(const QString& column) const;
    // The values of the row shown, as the controls hold them.
    QVariant fieldValue(const QString& column) const;
    const QList<PendingRow>& rows() const { return m_rows; }
    QCheckBox* continueBox() const;

public slots:
    // Virtual: the dish editor saves its recipe and notes with the row.
    virtual void cbtSaveClick();
    void cbtCloseClick();

protected:
    void showEvent(QShowEvent* e) override;
    // The edited set, the controls' values taken into its current row, a new row appended
    // and the current row shown again: for editors that save more than the row.
    QList<PendingRow>& editRows() { return m_rows; }
    void takeRow();
    void appendNewRow();
    void showRow();
    // The field that takes the focus after a continuous add (the name).
    QWidget* nameField() const;
    // The main group, for editors that lay out more beside it.
    QWidget* mainGroup() const;
    void setFields(const QList<EditField>& fields);
    QPushButton* addDeviceButton(const QString& name, const QString& text);
    // The row shown (the last of the set); -1 when the set is empty.
    int currentIndex() const { return int(m_rows.size()) - 1; }
    // Save, F4 and "连续新增" only where the goods are kept (always in the back office): the
    // editors of dishes and set meals.
    void useGoodsFlag();

private:
    std::unique_ptr<Ui::TFrmBaseEditList> ui;
    QList<EditField> m_fields;
    QHash<QString, QWidget*> m_controls;
    QList<PendingRow> m_rows;
    bool m_opened = false;
};

class TFrmBaseEditListVendor : public TFrmBaseEditList
{
    Q_OBJECT
public:
    explicit TFrmBaseEditListVendor(QWidget* parent = nullptr);
    void SetTable() override;
};
class TFrmBaseEditListDepartMentChuPin : public TFrmBaseEditList
{
    Q_OBJECT
public:
    explicit TFrmBaseEditListDepartMentChuPin(QWidget* parent = nullptr);
    void SetTable() override;
};
class TFrmBaseEditListStroe : public TFrmBaseEditList
{
    Q_OBJECT
public:
    explicit TFrmBaseEditListStroe(QWidget* parent = nullptr);
    void SetTable() override;
};
class TFrmBaseEditListEmployee : public TFrmBaseEditList
{
    Q_OBJECT
public:
    explicit TFrmBaseEditListEmployee(QWidget* parent = nullptr);
    void SetTable() override;
    void QueryNewRecord(PendingRow& row) override;
public slots:
    void openDeviceScreen(int screen);
};
class TFrmBaseEditListLW : public TFrmBaseEditList
{
    Q_OBJECT
public:
    explicit TFrmBaseEditListLW(QWidget* parent = nullptr);
    void SetTable() override;
    void QueryNewRecord(PendingRow& row) override;
};
class TFrmBaseEditListDepartMent : public TFrmBaseEditList
{
    Q_OBJECT
public:
    explicit TFrmBaseEditListDepartMent(QWidget* parent = nullptr);
    void SetTable() override;
};

} // namespace stock
