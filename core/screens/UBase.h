// The base form of every back-office screen: function tag, rights mask and the common keys.
#pragma once
#include <QDialog>
#include <QString>

class QAction;

namespace core {

// The base of every back-office screen: it carries the function tag and the rights mask
// the dispatcher hands over, and gives every screen the same keys: Enter moves to the next
// control (a grid keeps its own Enter), F1 opens the help file, Ctrl+F1 the caption editor.
// A screen runs modally (exec) or as a child window of the main window's frame. In the
// front desks (the services' program is not the back office) the base adds none of these keys.
class TFrmBase : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(int functionTag READ functionTag WRITE setFunctionTag)
    Q_PROPERTY(int rightsMask READ rightsMask WRITE setRightsMask)
public:
    explicit TFrmBase(QWidget* parent = nullptr);

    int functionTag() const { return m_tag; }
    void setFunctionTag(int tag) { m_tag = tag; }
    // 0 until a dispatcher sets it.
    int rightsMask() const { return m_mask; }
    void setRightsMask(int mask) { m_mask = mask; }
    // Whether the back office's keys (Enter, F1, Ctrl+F1) are on: fixed at creation by the
    // program of the services.
    bool backOfficeKeys() const { return m_backOfficeKeys; }

    QAction* F1;        // shortcut F1
    QAction* CtrlF1;    // shortcut Ctrl+F1

public slots:
    void F1Execute();
    void CtrlF1Execute();

signals:
    // Emitted whenever the screen closes (child windows are released afterwards).
    void closed();

protected:
    // Descendants call it first from their own show handling.
    virtual void FormShow() {}
    void FormKeyDown(QKeyEvent* e);

    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    int m_tag = 0;
    int m_mask = 0;
    bool m_backOfficeKeys = true;
};

// A list screen that the dispatcher fills with its own preparation instead of showing it.
class ListScreen
{
public:
    virtual ~ListScreen() = default;
    virtual void PrepareList() = 0;
};

// A master-data editor: what to open, and whether it saved.
class MasterEditScreen
{
public:
    virtual ~MasterEditScreen() = default;
    bool bNew = false;
    QString keyValue;
    QString TField;
    QString TValue;
    bool saved = false;
    QString savedKey;   // Aut_ID of the row saved last, for the list to move to
};

// A stock-document editor: EditDocument sets it up and runs it modally.
class BillEditScreen
{
public:
    virtual ~BillEditScreen() = default;
    bool bNew = false;
    QString keyField;
    QString TField;
    QString TValue;
    bool saved = false;
    virtual void EditDocument() = 0;
};

} // namespace core
