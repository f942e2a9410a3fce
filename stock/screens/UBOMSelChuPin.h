// The picker "出品选择" of raw materials or dishes, with its find box; the dish editor, the
// set-meal editor and the daily specials pick a code with it.
#pragma once
#include <QDialog>
#include <memory>

namespace Ui {
class TFrmBOMSelChuPin;
}

namespace core {
class DataGrid;
}

namespace stock {

class TFrmBOMSelChuPin : public QDialog
{
    Q_OBJECT
public:
    // `rawMaterials`: the rows marked as raw material; otherwise the dishes.
    explicit TFrmBOMSelChuPin(bool rawMaterials, QWidget* parent = nullptr);
    ~TFrmBOMSelChuPin() override;

    bool picked() const { return m_picked; }
    QString pickedCode() const { return m_code; }
    // The row key of the dish picked (codes need not be unique).
    qint64 pickedKey() const { return m_key; }
    core::DataGrid* grid() const;

public slots:
    void pickCurrent();
    void btnColSetClick();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void applyFind();

    std::unique_ptr<Ui::TFrmBOMSelChuPin> ui;
    bool m_raw;
    bool m_loaded = false;
    bool m_picked = false;
    QString m_code;
    qint64 m_key = 0;
};

} // namespace stock
