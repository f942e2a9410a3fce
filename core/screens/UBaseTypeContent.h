// The category editor "内容编辑": one row of a category table with hierarchical codes, its fields those listed in dit_Base (frame in UBaseTypeContent.ui).
#pragma once
#include "core/screens/UBase.h"

#include <QList>
#include <QString>
#include <memory>

class QCheckBox;
class QLineEdit;
class QTreeWidget;
class QFormLayout;

namespace Ui {
class TFrmBaseTypeContent;
}

namespace core {

// The first opening for a table without dit_Base rows only creates them. Otherwise the
// fields are the shown dit_Base columns in their order (the first the code, the second the
// name). "保存(F4)" checks and writes the row, refills and expands the tree, and with
// "连续新增" starts the next new row instead of closing.
// objectNames: pnlFields, edt<column>, lblRule, chkContinue, sbtSave, sbtClose.
class TFrmBaseTypeContent : public TFrmBase
{
    Q_OBJECT
public:
    TFrmBaseTypeContent(const QString& table, const QString& code, bool newRow, QTreeWidget* tree,
                        QWidget* parent = nullptr);
    ~TFrmBaseTypeContent() override;

    bool seededOnly() const { return m_seededOnly; }
    bool saved() const { return m_saved; }
    QLineEdit* field(const QString& column) const;
    QStringList columns() const;

public slots:
    void sbtSaveClick();
    void sbtCloseClick();

protected:
    void FormShow() override;

private:
    struct Field
    {
        QString column;
        QString title;
        QLineEdit* edit = nullptr;
    };
    void load();
    void startNewRow();

    std::unique_ptr<Ui::TFrmBaseTypeContent> ui;
    QString m_table;
    QString m_code;
    bool m_newRow;
    QTreeWidget* m_tree;
    bool m_loaded = false;
    bool m_seededOnly = false;
    bool m_saved = false;
    qint64 m_key = 0;
    QList<Field> m_fields;
    QFormLayout* m_form = nullptr;
    QCheckBox* m_continue = nullptr;
};

} // namespace core
