// The system options screen "系统参数" (layout in UBaseSysOption.ui) and the table board's check of the two defaults.
#pragma once
#include "core/screens/UBase.h"

#include <QColor>
#include <QHash>
#include <QVariantHash>
#include <QString>
#include <QVariant>
#include <memory>

class QLabel;
class QPushButton;
class QTabWidget;

namespace Ui {
class TFrmBaseSysOption;
}

namespace core {

class DataGrid;

// Edits the options row and the numbering rules, held until "保存(F4)"; meal periods are
// written row by row as they are edited. Saving or closing without the default discount
// scheme or consumption type is refused (1145, 1146) and shows page "营业设置".
// Widgets: pcOption (pages tsCompany, tsControl, tsNumber, tsBusiness, tsOtherSet), one
// control per option named by its column (edt, chk, spn, cb, dt + column; colour swatches
// shp + column with the "..." buttons btn + column; radios rbRoomTime0..3, rbSkin1..5),
// gridNumbering, gridShift, btnShiftAdd, btnShiftDelete, btnBoxFile, sbtSave, sbtClose.
class TFrmBaseSysOption : public TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseSysOption(QWidget* parent = nullptr);
    ~TFrmBaseSysOption() override;

    // The table board's check: true when the options row has both defaults; otherwise
    // message 1122 and this screen, modally on page "营业设置" with the rights of tag 1001.
    static bool CheckPosDefaults();

    // The page shown when the screen opens (0 unless a caller says otherwise).
    void setStartPage(int page) { m_startPage = page; }
    bool saved() const { return m_saved; }
    bool numberingDesign() const { return m_design; }

    QColor swatchColor(const QString& column) const { return m_colors.value(column); }

    QTabWidget* pcOption;
    DataGrid* gridNumbering;
    DataGrid* gridShift;
    QLabel* lblNumberHelp;
    QPushButton* sbtSave;
    QPushButton* sbtClose;

public slots:
    void sbtSaveClick();
    void sbtCloseClick();
    void cbOpenBoxChange();
    void lblNumberHelpDblClick();
    void btnBoxFileClick();
    void btnShiftAddClick();
    void btnShiftDeleteClick();
    void colorClick(const QString& column);

protected:
    void FormShow() override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void load();
    void loadShifts();
    void showNumberingMode();
    void setSwatch(const QString& column, const QColor& c);
    QVariant controlValue(const QString& column, int kind) const;
    void setControlValue(const QString& column, int kind, const QVariant& v);
    // Every edited option as the controls show it now.
    QVariantHash shownValues() const;
    // The defaults check of saving and closing; false after its message.
    bool defaultsChosen();
    bool saveShiftCell(int row, int col, const QVariant& value);

    std::unique_ptr<Ui::TFrmBaseSysOption> ui;
    QHash<QString, QColor> m_colors;
    QVariantHash m_shownAtOpen;   // what the controls showed once loaded
    int m_startPage = 0;
    bool m_saved = false;
    bool m_design = false;
};

} // namespace core
