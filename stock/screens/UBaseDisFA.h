// The discount schemes screen "折扣方案": the schemes with their factor on the amount due, and
// per scheme the factors of the dish categories.
#pragma once
#include "core/screens/UBase.h"
#include "stock/logic/MasterData.h"

#include <memory>

namespace Ui {
class TFrmBaseDisFA;
}

namespace core {
class DataGrid;
}

namespace stock {

inline constexpr int kTagDiscountSchemes = 5101;

class TFrmBaseDisFA : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseDisFA(QWidget* parent = nullptr);
    ~TFrmBaseDisFA() override;

    core::DataGrid* schemeGrid() const;
    core::DataGrid* factorGrid() const;
    const QList<PendingRow>& schemes() const { return m_schemes; }
    const QList<PendingRow>& factors() const { return m_factors; }

public slots:
    void btnSchemeAddClick();
    void btnSchemeSaveClick();
    void btnSchemeDeleteClick();
    void btnFactorSaveClick();
    void btnFactorDeleteClick();
    void btnImportClick();
    void btnSetAllClick();

protected:
    void FormShow() override;
    void showEvent(QShowEvent* e) override;

private:
    // select is the key of the scheme to make current; a key not in the list leaves the row
    // showSchemes picked.
    void loadSchemes(qint64 select = 0);
    void showSchemes();
    void showFactors();
    void schemeChanged();
    // 0 when no row is current.
    qint64 currentScheme() const;
    int currentSchemeIndex() const;

    std::unique_ptr<Ui::TFrmBaseDisFA> ui;
    QList<PendingRow> m_schemes, m_factors;
    // Grid row to index in m_schemes or m_factors, rebuilt by each redraw; changing a list without
    // a redraw leaves them stale.
    QList<int> m_schemesShown, m_factorsShown;
    // -1 means the factors have to be read; 0 would not do, as currentScheme returns it for no
    // selection.
    qint64 m_factorsOf = -1;
    bool m_shown = false;
};

} // namespace stock
