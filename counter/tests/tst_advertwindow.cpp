/*
 * Drives the advert window as the program does, created through the screen registry, with a player
 * that records instead of playing. Each test first lays files into the folder ADimage and writes
 * the settings, because the window takes both up when it opens; open() then builds the window and
 * gives it the player. The slideshow is moved on by calling SlideTimer() and the videos by
 * finish(), so no test waits for a real interval or a real video.
 */
#include "core/screens/FunctionRegistry.h"
#include "counter/logic/Adverts.h"
#include "counter/screens/RegisterScreens.h"
#include "counter/screens/UBaseAD.h"
#include "frontdesk/logic/Station.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

using namespace counter;

namespace {

// Records what it was asked to play; finish() ends the video playing.
class FakePlayer : public AdvertPlayer
{
public:
    // Bare file names, without their folder: sub/3.avi is recorded as 3.avi.
    QStringList played;
    int stops = 0;
    int level = 5000;
    void play(const QString& file) override { played << QFileInfo(file).fileName(); }
    void stop() override { ++stops; }
    void setVolume(int volume) override { level = volume; }
    int volume() const override { return level; }
    // The window's answer is expected at once: the tests read played right after this call, with
    // no event loop in between.
    void finish() { emit ended(); }
};

// The single byte is no real picture or video, so the tests can check which file was chosen but
// not what is drawn.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// The screen owns everything here. window points to the same object under its own type, and player
// to the one handed to the window, so neither may be used after screen is reset.
struct Opened
{
    std::unique_ptr<core::TFrmBase> screen;
    TFrmBaseAD* window = nullptr;
    FakePlayer* player = nullptr;
};

// Needs the screens to be registered before. When the registry's screen is not a TFrmBaseAD,
// window and player stay null.
Opened open()
{
    Opened o;
    o.screen.reset(core::createFunctionScreen(frontdesk::kAdvertScreen));
    o.window = qobject_cast<TFrmBaseAD*>(o.screen.get());
    if (!o.window)
        return o;
    auto player = std::make_unique<FakePlayer>();
    o.player = player.get();
    // Before show(), so that the first video already goes to the recording player.
    o.window->setPlayer(std::move(player));
    o.window->show();
    QApplication::processEvents();
    return o;
}

// Looks a widget up by its object name at any depth. qFatal ends the whole program on a wrong name
// or type, so callers need no null check.
template <class T>
T* W(QObject* form, const char* name)
{
    T* w = form->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

} // namespace

// The customers' advert window on the registry's tag, with a recording player.
class TstAdvertWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void slideshow();
    void videosInTurnAndSettings();
};

// QtTest calls this before each test function, so each starts with the services reset.
void TstAdvertWindow::init()
{
    core::resetServices();
}

// Pictures a, b, c: the designed picture, then b, c, a, b; the bill's lines and amount in
// the band; ADTime 0 keeps the designed picture.
void TstAdvertWindow::slideshow()
{
    testsupport::ScreenEnvironment env(QStringLiteral("sqlite"), {}, core::ProgramKind::Quillet);
    counter::registerScreens();
    const QDir ad(QDir(env.dir()).filePath(QStringLiteral("ADimage")));
    // Created out of order, so the order of the slides has to come from the sorting. E.JPG must
    // not appear, its extension being in capitals.
    for (const char* name : {"c.jpg", "a.jpg", "b.jpg", "E.JPG"})
        touch(ad.filePath(QString::fromLatin1(name)));
    writeAdvertSettings(false, 5, QString());

    Opened o = open();
    QVERIFY(o.window);
    QCOMPARE(TFrmBaseAD::instance(), o.window);
    QVERIFY(o.window->isMaximized());
    QVERIFY(o.window->windowFlags().testFlag(Qt::FramelessWindowHint));
    auto* pages = W<QTabWidget>(o.window, "pcAD");
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("tsPicture"));
    QCOMPARE(pages->tabText(pages->currentIndex()), QStringLiteral("欢迎光临..."));
    QVERIFY(o.window->slideTimer().isActive());
    QCOMPARE(o.window->slideTimer().interval(), 5000);
    // Empty as long as the designed picture stands; the name of a file appears with the first
    // tick.
    QCOMPARE(o.window->shownPicture(), QString());
    QStringList shown;
    for (int tick = 0; tick < 4; ++tick) {
        o.window->SlideTimer();
        shown << o.window->shownPicture();
    }
    QCOMPARE(shown, (QStringList{"b.jpg", "c.jpg", "a.jpg", "b.jpg"}));
    QVERIFY(o.player->played.isEmpty());

    // A row's fields are joined to one text: the fourth follows the multiplication sign and the
    // fifth gets a plus. The second row is found in line1, so the labels count from 0.
    o.window->showLines({{"1", "米饭", "2", "3", "0", ""}, {"2", "宫保鸡丁", "1", "18", "2", "少辣"}});
    QCOMPARE(W<QLabel>(o.window, "line1")->text(), QStringLiteral("2 宫保鸡丁 1 × 18 +2 少辣"));
    QCOMPARE(W<QLabel>(o.window, "lblMoneyTitle")->text(), QStringLiteral("应收金额："));
    // Showing lines does not add them up; the amount changes only through showAmount.
    QCOMPARE(W<QLabel>(o.window, "lblMoney")->text(), QStringLiteral("0.00"));
    o.window->showAmount(QStringLiteral("合计:"), QStringLiteral("26.00"));
    QCOMPARE(W<QLabel>(o.window, "lblMoneyTitle")->text(), QStringLiteral("合计:"));
    QCOMPARE(W<QLabel>(o.window, "lblMoney")->text(), QStringLiteral("26.00"));
    o.screen.reset();
    // Destroying the window clears the shared instance, so other code can tell that no advert
    // window is open.
    QCOMPARE(TFrmBaseAD::instance(), nullptr);

    writeAdvertSettings(false, 0, QString());
    Opened still = open();
    QVERIFY(!still.window->slideTimer().isActive());
}

// Three videos in turn, the first again after the last, one in a subfolder; the settings
// through the logo's double click switch to pictures with a new interval and caption.
void TstAdvertWindow::videosInTurnAndSettings()
{
    testsupport::ScreenEnvironment env(QStringLiteral("sqlite"), {}, core::ProgramKind::Quillet);
    counter::registerScreens();
    const QDir ad(QDir(env.dir()).filePath(QStringLiteral("ADimage")));
    // The two pictures play no part until the settings switch the window over.
    for (const char* name : {"1.avi", "2.avi", "sub/3.avi", "p.jpg", "q.jpg"})
        touch(ad.filePath(QString::fromLatin1(name)));
    writeAdvertSettings(true, 0, QStringLiteral("新品上市"));

    Opened o = open();
    auto* pages = W<QTabWidget>(o.window, "pcAD");
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("tsVideo"));
    QCOMPARE(pages->tabText(pages->currentIndex()), QStringLiteral("新品上市"));
    QCOMPARE(o.player->played, QStringList{"1.avi"});
    // The first video started with the window, so three ends bring the second, the third and the
    // first again.
    for (int i = 0; i < 3; ++i)
        o.player->finish();
    QCOMPARE(o.player->played, (QStringList{"1.avi", "2.avi", "3.avi", "1.avi"}));
    // The picture timer does not run on the video page.
    o.window->SlideTimer();
    QCOMPARE(o.window->shownPicture(), QString());

    // Set up before the double click, because the click returns only after the modal dialog has
    // closed.
    testsupport::whenModal([](QDialog* d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("设置"));
        auto* spin = W<QSpinBox>(d, "spnTime");
        QCOMPARE(spin->value(), 0);
        QVERIFY(W<QRadioButton>(d, "rbVideo")->isChecked());
        // On the button's mark: the button may be wider than its caption.
        auto* pictures = W<QRadioButton>(d, "rbPicture");
        QTest::mouseClick(pictures, Qt::LeftButton, {}, QPoint(8, pictures->height() / 2));
        QVERIFY(pictures->isChecked());
        spin->setFocus();
        // From 0, three steps up give 3, which is stored as "3" and becomes 3000 ms.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(spin, Qt::Key_Up);
        auto* title = W<QLineEdit>(d, "edtTitle");
        title->selectAll();
        // An emptied title brings the standard caption back.
        QTest::keyClick(title, Qt::Key_Backspace);
        QTest::mouseClick(W<QPushButton>(d, "btnOK"), Qt::LeftButton);
    });
    QTest::mouseDClick(W<QLabel>(o.window, "imgLogo"), Qt::LeftButton);
    const AdvertSettings s = readAdvertSettings();
    QVERIFY(!s.videos);
    QCOMPARE(s.ADTime, QStringLiteral("3"));
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("tsPicture"));
    QCOMPARE(pages->tabText(pages->currentIndex()), QStringLiteral("欢迎光临..."));
    QCOMPARE(o.window->slideTimer().interval(), 3000);
    QVERIFY(o.window->slideTimer().isActive());
    o.window->SlideTimer();
    // The position starts at the first picture, p.jpg, in whose place the designed one stands, so
    // the first tick moves on to q.jpg.
    QCOMPARE(o.window->shownPicture(), QStringLiteral("q.jpg"));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TstAdvertWindow t;
    // The return value becomes the exit status, which is not zero when a test failed.
    return QTest::qExec(&t, argc, argv);
}

#include "tst_advertwindow.moc"
