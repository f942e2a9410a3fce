// The print template designer: bands and objects on a canvas, their properties, the fields
// of the bound data, undo, save and preview.
#pragma once
#include "core/logic/PrintData.h"
#include "core/logic/PrintTemplate.h"
#include "core/screens/UBase.h"

#include <QList>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLabel;
class QGraphicsScene;
class QGraphicsView;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QUndoStack;

namespace core {
class PrintPreviewPane;
}

namespace core {

// Opens the designer modally on a template file; it saves back to that file.
void designReport(QWidget* parent, const QString& path, const PrintData& data);

class TFrmReportDesign : public TFrmBase
{
    Q_OBJECT
public:
    TFrmReportDesign(const QString& path, const PrintData& data, QWidget* parent = nullptr);

    const PrintReport& report() const { return m_report; }
    bool isModified() const { return m_modified; }

    // What is selected: a band (object -1) or an object of it; band -1 for nothing.
    int selectedBand() const { return m_band; }
    int selectedObject() const { return m_object; }
    void select(int band, int object = -1);

    // Editing steps, each one undoable.
    int addBand(BandKind kind);
    int addObject(ObjectKind kind, const QString& text = {});
    void moveObject(int band, int object, const QRectF& rectMm);
    void setBandHeight(int band, double height);
    void deleteSelected();
    void setPaper(PaperKind paper);
    // The printer a print made at once goes to; empty: the default printer.
    void setPrinter(const QString& printer);
    // Puts "[Dataset.Field]" as a new text into the selected band.
    void insertField(const QString& dataset, const QString& field);

    QGraphicsView* gvCanvas;
    QGraphicsScene* scene;
    QTreeWidget* tvFields;
    QComboBox* cbPaper;
    QLineEdit* edtPrinter;
    QToolButton* btnAddBand;
    QPushButton* btnText;
    QPushButton* btnLine;
    QPushButton* btnRect;
    QPushButton* btnBarcode;
    QPushButton* btnImage;
    QPushButton* btnDelete;
    QPushButton* btnUndo;
    QPushButton* btnRedo;
    QPushButton* btnSave;
    QPushButton* btnPreview;
    QPushButton* btnClose;
    // Properties of the selection.
    QLineEdit* edtText;
    QDoubleSpinBox* spX;
    QDoubleSpinBox* spY;
    QDoubleSpinBox* spW;
    QDoubleSpinBox* spH;
    QFontComboBox* cbFont;
    QDoubleSpinBox* spFontSize;
    QCheckBox* cbBold;
    QComboBox* cbAlign;
    QCheckBox* cbWrap;
    QCheckBox* cbStretch;
    QLineEdit* edtFormat;
    QComboBox* cbSymbology;
    QComboBox* cbBandKind;
    QDoubleSpinBox* spBandHeight;
    QComboBox* cbDataset;
    QCheckBox* cbCurrentRow;
    QLineEdit* edtGroupBy;
    QCheckBox* cbBandStretch;
    // The report as it prints with the bound data, redrawn after every change.
    PrintPreviewPane* pvLive;
    QLabel* lblPreviewError;

public slots:
    void btnSaveClick();
    void btnPreviewClick();
    void btnImageClick();

protected:
    void reject() override;

private:
    friend class DesignBandItem;
    friend class DesignObjectItem;
    PrintPage& page();
    void change(const std::function<void()>& edit);   // one undo step
    void rebuild();
    void showProperties();
    void applyProperties();
    void fillFields();
    void refreshPreview();
    double bandTop(int band) const;

    QString m_path;
    PrintData m_data;
    PrintReport m_report;
    QUndoStack* m_undo;
    QString m_shownFamily;
    int m_band = -1;
    int m_object = -1;
    bool m_modified = false;
    bool m_showing = false;
    bool m_rebuilding = false;
};

} // namespace core
