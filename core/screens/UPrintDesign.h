// The template screen "打印设置" of one function tag, and the two routines every screen
// prints through: OpenPrintDesign and PrintByTemplate.
#pragma once
#include "core/logic/PrintData.h"
#include "core/logic/PrintLayout.h"
#include "core/logic/PrintTemplate.h"
#include "core/logic/PrintTemplates.h"
#include "core/screens/UBase.h"

#include <QPointer>

class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace core {

class PrintPreviewPane;

// The report datasets of a screen: "RMDS" + name for each model it owns that has a name
// (with `openOnly`, only query models holding a result), reading the row its view stands on.
PrintData callerData(QWidget* caller, bool openOnly);

// Shows the template screen of a tag modally with the caller's data; `extra` adds datasets
// and variables the caller builds for its prints.
void OpenPrintDesign(int Tag, int RightsMask, QWidget* Caller, MaskKind kind = MaskKind::Operator,
                     const PrintData& extra = {});

// Prints the tag's default template with the caller's data at once (previews in
// initialisation mode or with the option isPreview); nothing when the tag has no default.
void PrintByTemplate(int Tag, QWidget* Caller, const PrintData& extra = {}, const QString& printerName = {});

// Prints a template file named by its path (the fixed slips of the program folder) with the
// caller's data at once, without a dialog. False when the file is missing or has no pages,
// so the caller can say that nothing was printed. Without a printer name the print goes to
// the printer the template names, or else to the default printer.
bool printTemplateFile(const QString& path, QWidget* Caller, const PrintData& extra = {},
                       const QString& printerName = {});

class TFrmPrintDesign : public TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmPrintDesign(QWidget* parent = nullptr);

    // Steps before showing: the caller's data (when given), the tag's folder, the variables,
    // the rows synchronised with the folder and the current row previewed.
    void prepare(int tag, int mask, QWidget* caller, MaskKind kind, const PrintData& extra);

    int tag() const { return m_tag; }
    QString folder() const { return m_folder; }
    QString currentFile() const { return m_currentFile; }
    const PrintReport& report() const { return m_report; }
    const PrintData& data() const { return m_data; }
    const DisplayDocument& shownDocument() const;
    QList<TemplateRow> rows() const { return m_rows; }

    QGroupBox* GroupBox1;
    QLabel* lblTitle;
    QTabWidget* PageControl1;
    QTableWidget* DBGrid1;
    PrintPreviewPane* rmPreview;
    QTreeWidget* tvPrint;
    QPushButton* btnPreview;
    QPushButton* btnPrint;
    QPushButton* btnDesign;
    QPushButton* btnAdd;
    QPushButton* btnClose;
    QMenu* PopupMenu1;
    QAction* N1;     // 删除格式

public slots:
    void btnPreviewClick();
    void btnPrintClick();
    void btnDesignClick();
    void btnAddClick();
    void N1Click();

protected:
    void FormShow() override;

private:
    void switchTag(int tag);
    bool ensureFolder();
    void loadRows(qint64 selectId = 0);
    int currentIndex() const;
    void previewFile(const QString& file);
    void showReport();
    bool mayEdit();
    void openDesigner();
    void fillTree();
    void gridMenu(const QPoint& pos);

    int m_tag = 0;
    int m_mask = 0;
    MaskKind m_kind = MaskKind::Operator;
    QPointer<QWidget> m_caller;
    PrintData m_extra;
    PrintData m_data;
    QString m_folder;
    QString m_currentFile;
    PrintReport m_report;
    QList<TemplateRow> m_rows;
    bool m_filling = false;
};

} // namespace core
