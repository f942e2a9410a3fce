// The menu designer "菜单设计": the function rows and their tree, the operations that apply, the report page and the start-up scripts (layout in UBaseMenuDesign.ui).
#pragma once
#include "core/screens/UBase.h"

#include <QHash>
#include <QSet>
#include <QTreeWidget>
#include <memory>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace Ui {
class TFrmBaseMenuDesign;
}

namespace core {

class DataGrid;
class TFrmBaseMenuDesign;

// The function tree: a node dropped on another becomes its child, dropped on empty space a
// top-level function; the designer writes the move.
class FunctionTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit FunctionTree(TFrmBaseMenuDesign* owner, QWidget* parent = nullptr);

protected:
    void dropEvent(QDropEvent* e) override;

private:
    TFrmBaseMenuDesign* m_owner;
};

class TFrmBaseMenuDesign : public TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseMenuDesign(QWidget* parent = nullptr);
    ~TFrmBaseMenuDesign() override;

    // The opener of the services: administrators only; modeless, on top, freed when closed.
    static void openDesigner();

    // The tree item of a function node, if any.
    QTreeWidgetItem* nodeItem(int node) const;
    // Re-parents `dragged` under `target` (null: top level) in the catalog and in the tree.
    void dropNode(QTreeWidgetItem* dragged, QTreeWidgetItem* target);

    QTabWidget* pcMain;
    FunctionTree* tvFunction;
    QCheckBox* chkRight;          // "权控"
    DataGrid* gridFunction;
    QList<QCheckBox*> operationBoxes;       // chkbAdd ... chkbExec, in bit order
    QHash<QString, QLineEdit*> captionEdits; // by column: bAdd ... bExec, iNode
    DataGrid* gridReport;
    QPlainTextEdit* memExport;
    QPlainTextEdit* memRep;

public slots:
    void sbtSetRightClick();
    void sbtPostClick();
    void sbtCancelClick();
    void sbtDeleteRowClick();
    void sbtRefreshClick();
    void sbtExportClick();
    void sbtExportRepClick();
    void sbtRepPostClick();
    void loadReports();

protected:
    void FormShow() override;
    // Edits not yet written are posted first; a failing post keeps the designer open.
    void done(int r) override;

private:
    void buildTree();
    void loadFunctions(std::optional<int> node);
    void showCurrent();
    void postFunctions();
    void postReports();
    void captionEdited(const QString& column, const QString& text);

    std::unique_ptr<Ui::TFrmBaseMenuDesign> ui;
    std::optional<int> m_node;    // the node filtering the grid
    QSet<int> m_dirty;            // grid rows edited since they were last written
    bool m_showing = false;
};

} // namespace core
