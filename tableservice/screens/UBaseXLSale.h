// "限量销售": the daily limits of the dishes sold in limited quantity.
#pragma once
#include "core/screens/UBase.h"

class QLineEdit;
class QPushButton;

namespace core {
class DataGrid;
}

namespace tableservice {

// Rows are cached until saved: the code box filters the shown rows, and edits made under
// one filter are kept when it changes. Save (F4) needs right 8.
class TFrmBaseXLSale : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseXLSale(QWidget* parent = nullptr);

    core::DataGrid* grid() const { return m_grid; }
    QLineEdit* codeBox() const { return m_code; }
    void reload();
    void save();

protected:
    void FormShow() override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void showFiltered();
    void takeEdits();

    struct Dish
    {
        qint64 id = 0;
        QString code, name, shortName;
        QString sold, limit;
        bool changed = false;
    };
    QList<Dish> m_dishes;
    QList<int> m_shown;   // indexes into m_dishes of the grid's rows
    core::DataGrid* m_grid = nullptr;
    QLineEdit* m_code = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace tableservice
