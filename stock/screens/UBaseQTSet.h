// The other settings: pay ways, delivery addresses and the telephone numbers known with theirs.
#pragma once
#include "core/screens/UBase.h"
#include "stock/screens/MasterGrid.h"

#include <memory>

namespace Ui {
class TFrmBaseQTSet;
}

namespace stock {

class TFrmBaseQTSet : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseQTSet(QWidget* parent = nullptr);
    // Defined out of line because ui points to a type that is only forward-declared here, and
    // unique_ptr needs the complete type to delete it.
    ~TFrmBaseQTSet() override;

    MasterGrid& payWays() { return *m_pays; }
    MasterGrid& addresses() { return *m_addresses; }
    MasterGrid& phones() { return *m_phones; }

public slots:
    void sbtAddClick();
    void sbtSaveClick();
    void sbtDeleteClick();
    void sbtCancelClick();

protected:
    void FormShow() override;

private:
    MasterGrid* pageSet() const;
    void load();

    std::unique_ptr<Ui::TFrmBaseQTSet> ui;
    // Declared after ui, so they are destroyed before it. The accessors above dereference these
    // pointers without a null check.
    std::unique_ptr<MasterGrid> m_pays, m_addresses, m_phones;
    bool m_loaded = false;
};

} // namespace stock
