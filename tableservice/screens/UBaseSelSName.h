// The surname picker: surnames filtered by their pinyin initials.
#pragma once
#include "tableservice/logic/Surnames.h"

#include <QDialog>

class QFrame;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tableservice {

// The back office may recompute the initials; the front desks scroll with two buttons.
enum class SurnameVariant { BackOffice, FrontDesk };

// The surname picker "选择姓氏": the surnames in a grid of cells (grdName), filtered by their
// initials typed in edtPY. btnMan confirms with "先生" (so do a double click and Enter on a
// surname), btnWoman with "女士"; btnClose and Esc close unconfirmed. Front desks: btnUp and
// btnDown move one line. Back office: a double click on pnlTop recomputes the initials.
class TFrmBaseSelSName : public QDialog
{
    Q_OBJECT
public:
    TFrmBaseSelSName(core::Db& db, SurnameVariant variant, QWidget* parent = nullptr);

    bool confirmed() const { return m_confirmed; }
    QString surname() const { return m_surname; }
    QString title() const { return m_title; }
    QTableWidget* grid() const { return m_grid; }

    static constexpr int CellsPerRow = 6;

public slots:
    void edtPYChanged();
    void btnManClick();
    void btnWomanClick();
    void btnCloseClick();
    void btnUpClick();
    void btnDownClick();
    void pnlTopDblClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reload();
    void fillGrid();
    void confirmWith(const QString& title);
    void moveLine(int delta);

    core::Db& m_db;
    SurnameVariant m_variant;
    QList<Surname> m_all;
    QFrame* m_top = nullptr;
    QLineEdit* m_py = nullptr;
    QTableWidget* m_grid = nullptr;
    bool m_confirmed = false;
    QString m_surname;
    QString m_title;
};

} // namespace tableservice
