// The dish editor "出品资料编辑": the dish row with its three units, flags and stock limits,
// its recipe of raw materials, its allowed cooking notes and its picture, saved together.
#pragma once
#include "stock/logic/Dishes.h"
#include "stock/screens/UBaseEditList.h"

#include <memory>

class QLabel;

namespace Ui {
class TFrmBaseEditListChuPinPanel;
}

namespace core {
class DataGrid;
}

namespace stock {

class TFrmBaseEditListChuPin : public TFrmBaseEditList
{
    Q_OBJECT
public:
    explicit TFrmBaseEditListChuPin(QWidget* parent = nullptr);
    ~TFrmBaseEditListChuPin() override;

    void SetTable() override;
    void QueryNewRecord(PendingRow& row) override;
    void QueryAfterScroll() override;
    void QueryAfterOpen();
    // Adds a recipe line of the raw material `code` (exactly one dish of that code).
    bool AddRecipeLine(const QString& code);

    core::DataGrid* recipeGrid() const;
    core::DataGrid* noteGrid() const;
    QLabel* picture() const;
    const QList<PendingRow>& recipeLines() const { return m_recipe; }
    const QList<PendingRow>& noteLines() const { return m_notes; }

public slots:
    void cbtSaveClick() override;
    void GridUnitDblClick();
    void DBGridEh1DblClick();
    void Image1DblClick();
    void addRecipeRow();
    void deleteRecipeRow();
    void cancelRecipe();
    void addNoteRow();
    void deleteNoteRow();
    void cancelNotes();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The dish's key; a new dish is written first (save right and category needed).
    qint64 ensureDishKey();
    qint64 dishKey() const;
    void showRecipe();
    void showNotes();
    void followRecipeRow();
    QString pictureFolder() const;

    std::unique_ptr<Ui::TFrmBaseEditListChuPinPanel> panel;
    QList<DishRef> m_dishes;
    QList<PendingRow> m_recipe, m_notes;
    QList<int> m_recipeShown, m_notesShown;
};

} // namespace stock
