// The cooking-notes picker "品注": notes of the dish or of all groups, their surcharges, and the order or gift choice.
#pragma once
#include "tableservice/logic/TableRoutines.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabBar;

namespace core {
class DataGrid;
}

namespace tableservice {

// chkDefault "出品默认" (shown when the dish has notes of its own) switches between the
// dish's notes and all notes, which tabType ("全部" and one tab per note group) filters.
// A double click or Enter on grdNote appends the note to edtMemo (";" between) and adds its
// surcharge; btnCancel "取消(F5)" empties both; btnOK "确定(F4)" takes the current note when
// the box is empty and confirms with the type of the toggles btnOrder "点单" / btnGift "赠单".
// In single-note mode (gbMemo "选择品注" and the toggles hidden) a double click confirms the
// current note at once.
class TFrmBaseMMemo : public QDialog
{
    Q_OBJECT
public:
    // `dishKey` 0: no dish. `lineType` "点单" or "赠单".
    TFrmBaseMMemo(core::Db& db, qint64 dishKey, const QString& lineType, QWidget* parent = nullptr);

    void setSingleNote(bool on);
    bool confirmed() const { return m_confirmed; }
    QString notes() const;
    core::Money surcharge() const { return m_choice.surcharge; }
    QString lineType() const { return m_type; }
    // The current note row (J_ID, JGWay, JPrice, B_JGAut_ID) in single-note mode.
    const std::optional<core::Row>& currentNote() const { return m_note; }

    core::DataGrid* grid() const { return m_grid; }
    QCheckBox* defaultBox() const { return m_default; }
    QTabBar* groupTabs() const { return m_tabs; }

public slots:
    void pickCurrent();
    void btnOKClick();
    void btnCancelClick();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void showNotes();
    std::optional<core::Row> current() const;

    core::Db& m_db;
    qint64 m_dish;
    bool m_single = false;
    core::Rows m_notes;
    QList<qint64> m_groups;   // tab i: group m_groups[i-1]
    NoteChoice m_choice;
    QString m_type;
    std::optional<core::Row> m_note;
    bool m_confirmed = false;
    core::DataGrid* m_grid = nullptr;
    QCheckBox* m_default = nullptr;
    QTabBar* m_tabs = nullptr;
    QGroupBox* m_memoBox = nullptr;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_order = nullptr;
    QPushButton* m_gift = nullptr;
};

} // namespace tableservice
