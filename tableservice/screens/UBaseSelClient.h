// The customer picker "选择客户": regular customers, members and groups with their contact persons.
#pragma once
#include "tableservice/logic/TableRoutines.h"

#include <QDialog>
#include <array>

class QLineEdit;
class QTabWidget;

namespace core {
class DataGrid;
}

namespace tableservice {

// Three pages (PageControl1: TabSheet0 regular customers, TabSheet1 members, TabSheet2
// groups), each with search boxes that combine and a list (grdClient0 .. grdClient2); the
// groups page lists the current group's contact persons in grdContact. btnOK "确定(F4)", a
// double click or Enter choose; btnClose and Esc close. A list opens the first time its page
// shows, with its column layout from the grid dictionary under the form's name and the page
// number, kept again when the picker closes.
class TFrmBaseSelClient : public QDialog
{
    Q_OBJECT
public:
    TFrmBaseSelClient(core::Db& db, ClientPage page, QWidget* parent = nullptr);

    ChosenClient chosen() const { return m_chosen; }
    ClientPage page() const;
    core::DataGrid* grid(ClientPage page) const { return m_grids[int(page)]; }
    core::DataGrid* contactGrid() const { return m_contacts; }
    // The search box of a page by its field: "code", "name", "aName", "tel", "carNo", "linkMan".
    QLineEdit* searchBox(ClientPage page, const QString& field) const;

public slots:
    void btnOKClick();
    void btnCloseClick();
    void search();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;

private:
    QWidget* buildPage(ClientPage page);
    void openPage(int index);
    void loadContacts();
    void chooseFrom(core::DataGrid* grid, bool contact);
    QString dictName(ClientPage page) const;

    core::Db& m_db;
    QTabWidget* m_pages = nullptr;
    std::array<core::DataGrid*, 3> m_grids{};
    std::array<bool, 3> m_opened{};
    core::DataGrid* m_contacts = nullptr;
    QHash<QString, QLineEdit*> m_boxes;   // "<page>/<field>"
    ChosenClient m_chosen;
};

} // namespace tableservice
