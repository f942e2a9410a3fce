// The database server dialog of the network mode (layout in ULinkDB.ui).
#pragma once
#include <QDialog>
#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;

namespace Ui {
class TFrmLinkDB;
}

namespace core {

class TDM;

// "连接服务器": asks for the database server, login and password of the network mode and
// stores them only once a connection with them worked.
class TFrmLinkDB : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmLinkDB(TDM& dm, QWidget* parent = nullptr);
    ~TFrmLinkDB() override;

    // True once working settings were stored.
    bool result() const { return m_result; }

    // The front desks' touch keyboard: called with the field that was clicked.
    std::function<void(QLineEdit*)> touchKeyboard;

    QLineEdit* edtServer;
    QLineEdit* edtUser;
    QLineEdit* edtPwd;
    QPushButton* btnOK;
    QPushButton* btnClose;

public slots:
    void FormShow();
    void btnOKClick();
    void btnCloseClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::TFrmLinkDB> ui;
    TDM& m_dm;
    bool m_result = false;
};

// The dialog as the data module's hook: modal, true when it stored working settings.
bool showLinkDBDialog(TDM& dm, const std::function<void(QLineEdit*)>& touchKeyboard = {});

} // namespace core
