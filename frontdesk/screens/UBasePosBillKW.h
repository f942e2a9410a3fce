// The taste and cooking-way picker "品注内容": the line's note built from way keys, with the extra charge of the ways added.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/ProgramKind.h"
#include "frontdesk/logic/LinePickers.h"

#include "core/screens/UBase.h"

#include <memory>

class QCheckBox;
class QLineEdit;
class QSplitter;

namespace frontdesk {

namespace Ui {
class TFrmBasePosBillKW;
}

class TButtonPanel;

// Layout in UBasePosBillKW.ui. Top bar chkDefault "出品默认", sbtOK "确定", sbtExit "退出"; pnlGroup (one key per group of
// B_JG) and pnlWay (one key per way) beside each other on splMain; bottom edtNote (the
// note, editable), sbtErase and the scroll keys sbtGroupUp/Down, sbtWayUp/Down. A way key adds "way;" once and charges its price once.
class TFrmBasePosBillKW : public core::TFrmBase
{
    Q_OBJECT
public:
    // `dishKey` 0: no dish. `note` is the line's current note (JGWay). Quillet's erase key
    // takes the last character, Mesaro's the one before the cursor.
    TFrmBasePosBillKW(core::Db& db, qint64 dishKey, const QString& note,
                      core::ProgramKind program = core::ProgramKind::Mesaro, QWidget* parent = nullptr);
    ~TFrmBasePosBillKW() override;

    bool confirmed() const { return m_confirmed; }
    // The note without its last ";" (what the line's JGWay takes) and the charge of the ways
    // added in this opening (what its JPrice takes).
    QString note() const { return m_confirmedNote; }
    core::Money charge() const { return m_note.charge; }

    QCheckBox* defaultBox() const { return m_default; }
    TButtonPanel* groupPanel() const { return m_groups; }
    TButtonPanel* wayPanel() const { return m_ways; }
    QLineEdit* noteField() const { return m_edit; }

public slots:
    void sbtOKClick();
    void sbtEraseClick();

private:
    std::unique_ptr<Ui::TFrmBasePosBillKW> ui;
    void showWays();
    void addWay(const QString& way, const core::Money& price);

    core::Db& m_db;
    qint64 m_dish;
    NoteErase m_erase;
    qint64 m_group = 0;
    WayNote m_note;
    QString m_confirmedNote;
    bool m_confirmed = false;
    QCheckBox* m_default = nullptr;
    TButtonPanel* m_groups = nullptr;
    TButtonPanel* m_ways = nullptr;
    QSplitter* m_split = nullptr;
    QLineEdit* m_edit = nullptr;
};

} // namespace frontdesk
