/*
 * Reads a person once, when the dialog first appears, and then either puts the name in the caption
 * and calls personOpened() or closes the dialog; reloadPerson() renews the same row later.
 */
#include "stock/screens/StaffRegistrationScreen.h"

#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/screens/GolPub.h"

#include <QTimer>

namespace stock {

StaffRegistrationScreen::StaffRegistrationScreen(QWidget* parent) : core::TFrmBase(parent) {}

void StaffRegistrationScreen::showEvent(QShowEvent* e)
{
    core::TFrmBase::showEvent(e);
    if (m_opened)
        return;
    // Set before the read, so a further show event, even after a failed read, does not start it
    // again.
    m_opened = true;
    m_caption = windowTitle();
    const bool found = core::guarded([&] { m_person = loadStaffPerson(core::golPub().db(), employeeMode, keyText); });
    if (!found || !m_person) {
        // A false `found` means the read itself failed, which does not prove that the person is
        // missing.
        if (found)
            core::showInfo(staffNotFoundText(employeeMode));
        // Closed once exec() runs its loop: a dialog hidden while it is being shown would
        // leave exec() waiting.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    setWindowTitle(m_caption + QStringLiteral("【") + m_person->name + QStringLiteral("】"));
    personOpened();
}

void StaffRegistrationScreen::reloadPerson()
{
    if (!m_person)
        return;
    // The key follows the mode, code or number; an empty result keeps the person read before.
    core::guarded([&] {
        if (auto p = loadStaffPerson(core::golPub().db(), employeeMode, employeeMode ? m_person->code
                                                                                     : QString::number(m_person->key)))
            m_person = p;
    });
}

} // namespace stock
