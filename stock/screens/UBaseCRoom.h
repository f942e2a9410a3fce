// The table setup: consumption types with their time periods, table types and the tables.
#pragma once
#include "core/screens/UBase.h"
#include "stock/screens/MasterGrid.h"

#include <memory>

namespace Ui {
class TFrmBaseCRoom;
}

namespace stock {

class TFrmBaseCRoom : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseCRoom(QWidget* parent = nullptr);
    ~TFrmBaseCRoom() override;

    // These four hand out references to grids the window owns, so a caller must not keep one
    // longer than the window.
    MasterGrid& ways() { return *m_ways; }
    MasterGrid& periods() { return *m_periods; }
    MasterGrid& tableTypes() { return *m_types; }
    MasterGrid& tables() { return *m_tables; }

public slots:
    void sbtAddClick();
    void sbtSaveClick();
    void sbtDeleteClick();
    void sbtCancelClick();
    void sbtTimeAddClick();
    void sbtTimeSaveClick();
    void sbtTimeDeleteClick();
    void sbtTimeCancelClick();
    void sbtTypeAddClick();
    void sbtTypeSaveClick();
    void sbtTypeDeleteClick();
    void sbtTypeCancelClick();
    void chkAllClick();

protected:
    void FormShow() override;

private:
    bool onWayPage() const;
    void loadWayChoices();
    void wayChanged();
    void tableTypeChanged();
    void tableChanged();
    void fieldChanged(const QString& field, int index);

    std::unique_ptr<Ui::TFrmBaseCRoom> ui;
    // Destroyed before ui, being declared after it. The widgets they were built on are children of
    // the window and go last.
    std::unique_ptr<MasterGrid> m_ways, m_periods, m_types, m_tables;
    // Key of the consumption type whose periods are loaded; -1 before the first show, -2 to force
    // a reload.
    qint64 m_periodsOf = -1;
    // Set while code fills the combo boxes; fieldChanged then writes nothing.
    bool m_filling = false;
};

} // namespace stock
