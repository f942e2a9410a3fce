/*
 * Follows an administrator from the station's login to the settings dialog and back, then checks
 * both the running station and PosSet.ini. It all happens inside one call to
 * bsSkinSpeedButton2Click: that opens the login as a modal dialog, and the login opens the
 * settings. The steps for each dialog are therefore handed to whenModal before the call that opens
 * it.
 */
#include "core/logic/ProgramIni.h"
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/screens/GolPub.h"
#include "core/screens/QtServices.h"
#include "counter/logic/CounterSettings.h"
#include "counter/screens/RegisterScreens.h"
#include "counter/screens/UBasePosSet.h"
#include "frontdesk/logic/Station.h"
#include "frontdesk/screens/RegisterScreens.h"
#include "frontdesk/screens/UBaseLogin.h"
#include "frontdesk/screens/UMain.h"
#include "platform/logic/ProgramFolder.h"
#include "testsupport/FixtureHash.h"
#include "testsupport/ProgramFolderFixture.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/TestCatalog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace counter;
using testsupport::TestCatalog;

// The counter's login station with its own settings dialog.
class TstCounterStation : public QObject
{
    Q_OBJECT
    std::shared_ptr<core::ScriptedPrompter> m_prompter;

private slots:
    void init();
    void cleanup();
    void settingsFromTheLoginStation_data() { testsupport::engineRows(); }
    void settingsFromTheLoginStation();
};

// Registers the front desk's screens and then the counter's; the test requires that the settings
// opened from the login are the counter's TFrmBasePosSet. The program folder is not set up here,
// as it depends on the row's engine.
void TstCounterStation::init()
{
    core::resetServices();
    m_prompter = std::make_shared<core::ScriptedPrompter>();
    core::installQtServices(core::ProgramKind::Quillet, m_prompter);
    frontdesk::registerScreens();
    counter::registerScreens();
}

void TstCounterStation::cleanup()
{
    // The station was a local of the test and is gone by now, so the global pointer must not be
    // kept.
    core::setGolPub(nullptr);
    core::resetServices();
}

// A counter with no PosSet.ini: an administrator opens "参数设置", changes the function-key
// colour and practice mode, and the station takes both at once; Mesaro's section is not
// written.
void TstCounterStation::settingsFromTheLoginStation()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    testsupport::ProgramFolderFixture folder(cat.programDir());
    const QString posSet = QDir(cat.programDir()).filePath(QStringLiteral("PosSet.ini"));
    QFile::remove(posSet);
    cat.db().exec(QStringLiteral("INSERT INTO B_User (UserID, UName, RType, P_WD, PosRight) "
                                 "VALUES ('A01', '店长', 1, :pwd, 1)"),
                  {{":pwd", testsupport::fixtureHash(QStringLiteral("adm"))}});
    frontdesk::TFrmMainKC station(frontdesk::StationParams::quillet());
    // Replaced by an empty function so that a station that ends does not take the test program
    // with it.
    station.terminate = [] {};
    // Gives the station a connection of its own to the same catalogue. cat is captured by
    // reference and is declared before station, so it outlives it.
    station.connectDatabase = [&cat](core::TDM& dm) {
        dm.DBCon = cat.openAnother();
        return true;
    };
    QVERIFY(station.Start());
    QCOMPARE(station.pub().buttonColor, CounterSettings::defaultColours()[0]);

    bool settingsShown = false;
    testsupport::whenModal([&](QDialog* d) {
        auto* login = qobject_cast<frontdesk::TFrmBaseLogin*>(d);
        QVERIFY(login);
        login->touchKeyboard = false;
        login->Edit1->setText(QStringLiteral("A01"));
        login->Edit2->setText(QStringLiteral("adm"));
        testsupport::whenModal([&](QDialog* s) {
            auto* set = qobject_cast<TFrmBasePosSet*>(s);
            QVERIFY(set);
            // Checked after the click, since a callback that never ran would otherwise go
            // unnoticed.
            settingsShown = true;
            // What the counter reads on a fresh station is what the dialog shows.
            QCOMPARE(set->gathered(), readCounterSettings());
            QTest::mouseClick(set->findChild<QCheckBox*>(QStringLiteral("cbxCBLX")), Qt::LeftButton);
            // RGB 0x112233 is kept with red in the low byte, hence the 0x332211 expected below.
            m_prompter->queueColor(0x112233);
            QTest::mouseDClick(set->findChild<QLabel*>(QStringLiteral("Panel1")), Qt::LeftButton);
            testsupport::press(set, QStringLiteral("btnOK"));
        });
        login->btnOKClick();
    });
    station.bsSkinSpeedButton2Click();
    QVERIFY(settingsShown);
    QVERIFY(!station.ended());
    QVERIFY(station.pub().isPractice);
    QCOMPARE(station.pub().buttonColor, 0x332211);
    QVERIFY(frontdesk::readStationSwitch(QStringLiteral("KCset"), QStringLiteral("CBLX")));
    // Getting the key's own name back means that [set] has no CBLX.
    QCOMPARE(core::ReadIniValue("PosSet", "set", "CBLX"), QStringLiteral("CBLX"));
}

QTEST_MAIN(TstCounterStation)
#include "tst_counterstation.moc"
