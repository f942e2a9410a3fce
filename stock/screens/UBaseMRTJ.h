// The daily specials screen "每日特价": the specials in a grid with a find row and the lists
// "全部", "有效" and "无效", the current special's fields beside it.
#pragma once
#include "core/screens/UBase.h"
#include "stock/logic/DailySpecials.h"

#include <memory>

namespace Ui {
class TFrmBaseMRTJ;
}

namespace core {
class DataGrid;
}

namespace stock {

inline constexpr int kTagDailySpecials = 5102;

class TFrmBaseMRTJ : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseMRTJ(QWidget* parent = nullptr);
    ~TFrmBaseMRTJ() override;

    core::DataGrid* grid() const;
    const QList<PendingRow>& specials() const { return m_specials; }
    // The day "有效" and "无效" are judged against (today when the screen opens).
    void setReferenceDate(const QDate& day);

    // Gives the current special the dish of `code`.
    bool takeDish(const QString& code);

public slots:
    void btnAddClick();
    void btnSaveClick();
    void btnDeleteClick();
    void btnCancelClick();
    void btnPickClick();
    void btnQueryClick();
    void btnPrintClick();
    void printClick();
    void exportGrid(int kind);
    void reload();

protected:
    void FormShow() override;
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    int currentIndex() const;
    void showSpecials();
    void showCurrent();
    void fieldEdited(const QString& field, const QVariant& value);

    std::unique_ptr<Ui::TFrmBaseMRTJ> ui;
    QList<DishRef> m_dishes;
    QList<PendingRow> m_specials;
    QList<int> m_shown;
    SpecialsShown m_kind = SpecialsShown::All;
    bool m_showing = false;   // the fields are being filled, not edited
    bool m_opened = false;
    bool m_layoutSaved = false;
};

} // namespace stock
