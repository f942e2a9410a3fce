// What the three registration dialogs of a staff member share: the person they were opened for and their caption.
#pragma once
#include "core/screens/UBase.h"
#include "core/screens/URight.h"   // OperatorKeyScreen
#include "stock/logic/StaffRegistration.h"

#include <optional>

namespace stock {

// Opened with keyText (U_ID, or in employee mode E_ID) and employeeMode set. At its first
// show it reads the person: without one it says so and closes; otherwise its caption gets
// "【" name "】".
class StaffRegistrationScreen : public core::TFrmBase, public core::OperatorKeyScreen
{
    Q_OBJECT
public:
    explicit StaffRegistrationScreen(QWidget* parent = nullptr);

    const std::optional<StaffPerson>& person() const { return m_person; }

protected:
    void showEvent(QShowEvent* e) override;
    // Runs after the person was found, at the first show.
    virtual void personOpened() {}
    // Reads the person's row again after a write.
    void reloadPerson();

    std::optional<StaffPerson> m_person;

private:
    bool m_opened = false;
    QString m_caption;
};

} // namespace stock
