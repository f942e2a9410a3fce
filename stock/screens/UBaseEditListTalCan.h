// The set-meal editor "套餐资料编辑": the set meal's row, its content of dishes written line by
// line as each is posted, and its picture.
#pragma once
#include "stock/logic/Dishes.h"
#include "stock/screens/UBaseEditList.h"

#include <memory>

class QLabel;

namespace Ui {
class TFrmBaseEditListTalCanPanel;
}

namespace core {
class DataGrid;
}

namespace stock {

class TFrmBaseEditListTalCan : public TFrmBaseEditList
{
    Q_OBJECT
public:
    explicit TFrmBaseEditListTalCan(QWidget* parent = nullptr);
    ~TFrmBaseEditListTalCan() override;

    void SetTable() override;
    void QueryNewRecord(PendingRow& row) override;
    void QueryAfterScroll() override { QueryAfterOpen(); }
    // The content lines and the picture of the set meal shown (none for a new one).
    void QueryAfterOpen();
    // The set meal's row was written: its picture again.
    void QueryAfterPost();
    // A new content line's defaults.
    void QueryBOMNewRecord(PendingRow& line);
    // Before a line is added: the key of the set meal, a new one written first (its
    // category and the save right needed).
    qint64 QueryBOMBeforeInsert();
    // Puts the dish of `code` (exactly one dish has it) into the line being added, or into a
    // new line, and writes it.
    bool AddSetMealLine(const QString& code);

    core::DataGrid* contentGrid() const;
    QLabel* picture() const;
    const QList<PendingRow>& contentLines() const { return m_lines; }

public slots:
    void cbtSaveClick() override;
    void GridUnitDblClick();
    void Image1DblClick();
    void addLine();
    void deleteLine();
    void cancelLine();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    qint64 mealKey() const;
    int currentLine() const;
    void showLines();
    void followLine();
    bool editLine(int row, int col, const QVariant& value);
    QString pictureFolder() const;

    std::unique_ptr<Ui::TFrmBaseEditListTalCanPanel> panel;
    QList<DishRef> m_dishes;
    QList<PendingRow> m_lines;
    bool m_prepared = false;
};

} // namespace stock
