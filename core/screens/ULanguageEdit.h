// The caption editor of one screen's section of "language.cs" (Ctrl+F1).
#pragma once
#include "core/logic/Language.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace core {

// The caption editor "语言修改" for one section of "language.cs": every key of the section
// with its text; a chosen row's text is changed in the edit and "修改" (or Enter there),
// and "保存" writes the whole list back (message 1029). "关闭" writes nothing more.
// objectNames: lvLanguage (columns "控件名字", "显示内容"), edtCaption, btnEdit, btnSave,
// btnClose, btnHelp (no function).
class TFrmLanguageEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmLanguageEdit(const QString& section, const CaptionFile& file = CaptionFile(),
                              QWidget* parent = nullptr);

    QString section() const { return m_section; }
    QTableWidget* list() const { return m_list; }
    QLineEdit* edit() const { return m_edit; }

public slots:
    void lvLanguageSelect();
    void btnEditClick();
    void btnSaveClick();
    void btnCloseClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load();

    QString m_section;
    CaptionFile m_file;
    QTableWidget* m_list = nullptr;
    QLineEdit* m_edit = nullptr;
};

} // namespace core
