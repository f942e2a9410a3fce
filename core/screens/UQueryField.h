// The query-field settings "查询字段" of a list: its find settings (RepQuery1) and its query panel's fields (RepQuery); layout in UQueryField.ui.
#pragma once
#include "core/screens/UBase.h"

#include <QString>
#include <memory>

namespace Ui {
class TFrmQueryField;
}

namespace core {

class DataGrid;

// Both held until "保存", which writes the find settings, then the fields, and says
// "保存成功". A list without find settings gets its row (table = the list id) at once; a
// list without fields whose table is set gets one field per column of that table.
// objectNames: gridQuery1, gridQuery, sbtSave, sbtClose.
class TFrmQueryField : public TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmQueryField(const QString& listId, QWidget* parent = nullptr);
    ~TFrmQueryField() override;

    DataGrid* settingsGrid() const { return m_settings; }
    DataGrid* fieldsGrid() const { return m_fields; }

public slots:
    void sbtSaveClick();
    void sbtCloseClick();

protected:
    void FormShow() override;

private:
    void load();
    void loadFields();

    std::unique_ptr<Ui::TFrmQueryField> ui;
    QString m_id;
    bool m_loaded = false;
    DataGrid* m_settings = nullptr;
    DataGrid* m_fields = nullptr;
};

} // namespace core
