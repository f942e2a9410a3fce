// The banquet picker "开席选台" of the opening form: the free tables by type as tiles, and the banquet's tables with the main table in red.
#pragma once
#include "core/logic/Db.h"
#include "core/screens/UBase.h"
#include "frontdesk/logic/TableOpening.h"
#include "tableservice/logic/OpenBill.h"

#include <QList>
#include <QStringList>
#include <memory>

class QListWidget;
class QTabBar;

namespace core {
class DataGrid;
}

namespace frontdesk {

namespace Ui {
class TFrmBaseOpenRoomKX;
}

// Shown by the opening form's "开席" with its draft: the chosen list starts from the draft's
// banquet tables, or the main table alone. Nothing is written here: "确认" hands the chosen
// codes back (chosenCodes) and the opening's save takes the tables in its transaction.
// Layout in UBaseOpenRoomKX.ui: tabType ("全部", then one tab per table type), lstFree (the
// tiles), grdChosen, sbtSelect "选择", sbtUnselect "取消", sbtSelectAll "全部选择",
// sbtUnselectAll "全部取消", sbtUp, sbtDown, sbtOK "确认", sbtExit "退出". A double click on
// a tile chooses it, one on a chosen row takes it off (never the main table's).
class TFrmBaseOpenRoomKX : public core::TFrmBase
{
    Q_OBJECT
public:
    TFrmBaseOpenRoomKX(core::Db& db, const tableservice::OpenBillDraft& draft, QWidget* parent = nullptr);
    ~TFrmBaseOpenRoomKX() override;

    bool confirmed() const { return m_confirmed; }
    // The banquet's tables in their order, the main table first.
    QStringList chosenCodes() const;

    QTabBar* typeTabs() const;
    QListWidget* freeTiles() const;
    core::DataGrid* chosenGrid() const;

public slots:
    void tabTypeClick(int index);
    void sbtSelectClick();
    void sbtUnselectClick();
    void sbtSelectAllClick();
    void sbtUnselectAllClick();
    void sbtUpClick();
    void sbtDownClick();
    void sbtOKClick();

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Chosen
    {
        QString R_ID;
        QString TName;
        QString R_Name;
        bool isMaster = false;
    };
    void showCandidates();
    void showChosen();
    void choose(const BanquetCandidate& c);
    void scrollBy(int lines);

    std::unique_ptr<Ui::TFrmBaseOpenRoomKX> ui;
    core::Db& m_db;
    QString m_main;
    Chosen m_mainRow;
    qint64 m_typeKey = 0;
    QList<Chosen> m_chosen;
    QList<BanquetCandidate> m_candidates;
    bool m_tilesLast = true;   // the scroll keys move the list pressed last
    bool m_confirmed = false;
};

} // namespace frontdesk
