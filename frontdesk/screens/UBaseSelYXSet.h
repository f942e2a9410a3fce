// The banquet item split "宴席": a line served on every table of the banquet, or on the tables picked here.
#pragma once
#include "core/logic/Db.h"
#include "frontdesk/logic/LinePickers.h"

#include "core/screens/UBase.h"

#include <memory>

class QLineEdit;
class QStackedWidget;

namespace frontdesk {

namespace Ui {
class TFrmBaseSelYXSet;
}

class TButtonPanel;

// Layout in UBaseSelYXSet.ui. First page: sbtWhole "宴席席数", sbtSingle "单品上席", sbtExit "退出". Table page: edtTables,
// sbtErase, sbtBack "取消", pnlTables (one key per XFRoom row of the bill, caption R_ID),
// sbtOK "确定", sbtExitTables "退出".
class TFrmBaseSelYXSet : public core::TFrmBase
{
    Q_OBJECT
public:
    // `lineNote`: the line's JGWay; its bracketed table codes show in the field, the rest is
    // kept apart (remainingNote()).
    TFrmBaseSelYXSet(core::Db& db, const QString& BNo, const QString& lineNote, QWidget* parent = nullptr);
    ~TFrmBaseSelYXSet() override;

    // Read first: cancelled → the line stays; whole banquet → multiply by the tables.
    bool cancelled() const { return m_cancelled; }
    bool wholeBanquet() const { return m_whole; }
    // Otherwise: the picked "[R_ID]" parts in order, their number (the line's amount) and
    // the note without them; the line's note becomes remainingNote() + pickedTables().
    QString pickedTables() const;
    int pickedCount() const;
    QString remainingNote() const { return m_split.note; }

    TButtonPanel* tablePanel() const { return m_tables; }
    QLineEdit* tablesField() const { return m_edit; }
    QStackedWidget* pages() const { return m_pages; }

public slots:
    void sbtWholeClick();
    void sbtSingleClick();
    void sbtBackClick();
    void sbtOKClick();
    void sbtEraseClick();
    void sbtExitClick();
    void tableClick(const QString& tableCode);
    // "退出" and Esc: the line stays as it was.
    void reject() override;

private:
    std::unique_ptr<Ui::TFrmBaseSelYXSet> ui;
    BanquetSplit m_split;
    bool m_cancelled = false;
    bool m_whole = false;
    QStackedWidget* m_pages = nullptr;
    TButtonPanel* m_tables = nullptr;
    QLineEdit* m_edit = nullptr;
};

} // namespace frontdesk
