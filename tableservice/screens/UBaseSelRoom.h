// The table chooser "选择房台": tables checked for a banquet, by state, type and code, optionally around a reservation's time.
#pragma once
#include "core/logic/Db.h"
#include "tableservice/logic/OpenBill.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QListWidget;
class QSpinBox;

namespace tableservice {

// cbxState "全部"/"空闲"/"预订"/"使用" re-queries the list (opening on "空闲"), grdType filters
// by type, edtCode keeps the codes containing the typed text (Enter moves to the list, Esc
// empties it or closes). lstRoom lists "code (type)  (seats)" with check boxes; btnAuto
// "自动安排" checks the first edtNum "房台数" entries, btnClear "清除(F8)" unchecks all;
// btnOK "确定(F4)" confirms with the checked codes. Enter on grdType closes unconfirmed
// with the list's current table as the result.
class TFrmBaseSelRoom : public QDialog
{
    Q_OBJECT
public:
    TFrmBaseSelRoom(core::Db& db, const QString& excluded, const QDateTime& reservationTime = {},
                    const core::Money& orderHour = {}, QWidget* parent = nullptr);

    // "使用" instead of "空闲" (the table bill's moves).
    void setStateChoice(const QString& choice);
    // The reservation's wanted number of tables in "房台数", that many entries checked.
    void presetCount(int n);

    bool confirmed() const { return m_confirmed; }
    QStringList chosenCodes() const { return m_codes; }
    QString result() const { return m_result; }
    QListWidget* list() const { return m_list; }

public slots:
    void reload();
    void btnAutoClick();
    void btnClearClick();
    void btnOKClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    core::Db& m_db;
    ChooserQuery m_query;
    QComboBox* m_state = nullptr;
    QListWidget* m_types = nullptr;
    QLineEdit* m_code = nullptr;
    QListWidget* m_list = nullptr;
    QSpinBox* m_num = nullptr;
    bool m_confirmed = false;
    QStringList m_codes;
    QString m_result;
};

} // namespace tableservice
