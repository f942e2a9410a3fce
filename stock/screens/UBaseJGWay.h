// "出品备注": the cooking notes' categories and the notes of the current category, each page
// a set of its own written by the save key; a category is deleted at once.
#pragma once
#include "core/screens/UBase.h"
#include "stock/screens/MasterGrid.h"

#include <memory>

namespace Ui {
class TFrmBaseJGWay;
}

namespace stock {

class TFrmBaseJGWay : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseJGWay(QWidget* parent = nullptr);
    ~TFrmBaseJGWay() override;

    MasterGrid& categories() { return *m_types; }
    MasterGrid& notes() { return *m_ways; }
    // The key of the current category (0 while it is not stored yet).
    qint64 currentCategory() const { return m_category; }

public slots:
    void sbtAddClick();
    void sbtSaveClick();
    void sbtDeleteClick();
    void sbtCancelClick();

protected:
    void FormShow() override;

private:
    bool onNotePage() const;
    // The notes follow the current category.
    void followCategory(bool force = false);
    void loadCategories(qint64 current);
    // The current category's key, writing the pending categories first when it has none.
    qint64 storedCategory();

    std::unique_ptr<Ui::TFrmBaseJGWay> ui;
    std::unique_ptr<MasterGrid> m_types, m_ways;
    qint64 m_category = -1;
    bool m_loaded = false;
};

} // namespace stock
