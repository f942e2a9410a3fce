/*
 * Runs an advert window that shows either a picture slideshow or a list of videos, together with a
 * logo, sale lines and an amount. The first FormShow makes a player if none was set, places the
 * window and calls loadAdverts, which reads the folder and settings, starts the slide timer and,
 * in video mode, the first video. From then on SlideTimer and videoEnded advance the shared
 * m_position through their own lists. A double click on the logo opens the settings dialog, after
 * which the adverts are loaded again.
 */
#include "counter/screens/UBaseAD.h"

#include "core/logic/Guard.h"
#include "core/screens/GolPub.h"
#include "ui_UBaseAD.h"
#include "ui_UBaseADSet.h"

#include <QAudioOutput>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMediaPlayer>
#include <QScreen>
#include <QUrl>
#include <QVideoWidget>

namespace counter {

namespace {

// A QPointer turns null by itself when the window is destroyed, so instance() returns null rather
// than a dangling pointer. It names the window constructed last.
QPointer<TFrmBaseAD> g_window;

class MediaPlayer : public AdvertPlayer
{
public:
    // Both members have this object as their Qt parent too. They are destroyed as members before
    // the QObject base deletes its children, so neither is deleted twice.
    explicit MediaPlayer(QVideoWidget* output) : m_player(this), m_audio(this)
    {
        m_player.setAudioOutput(&m_audio);
        m_player.setVideoOutput(output);
        connect(&m_player, &QMediaPlayer::positionChanged, this, &AdvertPlayer::positionChanged);
        connect(&m_player, &QMediaPlayer::durationChanged, this, &AdvertPlayer::durationChanged);
        connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
            if (s == QMediaPlayer::EndOfMedia)
                emit ended();
        });
    }
    void play(const QString& file) override
    {
        // Emptying the source first makes the next line a real change even for the same file, as
        // when a list of one video starts over.
        m_player.setSource(QUrl());
        m_player.setSource(QUrl::fromLocalFile(file));
        m_player.play();
    }
    void stop() override { m_player.stop(); }
    // Maps 0 .. 10000 to Qt's 0.0 .. 1.0: 2500 gives 0.25, and 12000 is cut to 10000 and gives
    // 1.0.
    void setVolume(int volume) override { m_audio.setVolume(float(qBound(0, volume, 10000)) / 10000.0f); }
    int volume() const override { return qRound(m_audio.volume() * 10000.0f); }

private:
    QMediaPlayer m_player;
    QAudioOutput m_audio;
};

} // namespace

std::unique_ptr<AdvertPlayer> makeMediaPlayer(QVideoWidget* output)
{
    return std::make_unique<MediaPlayer>(output);
}

TFrmBaseAD::TFrmBaseAD(QWidget* parent) : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseAD>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseAD"));
    setWindowFlag(Qt::FramelessWindowHint);
    setModal(false);
    g_window = this;
    ui->pcAD->setTabPosition(QTabWidget::South);
    ui->imgLogo->installEventFilter(this);
    connect(&m_slide, &QTimer::timeout, this, &TFrmBaseAD::SlideTimer);
    connect(ui->barVolume, &QSlider::valueChanged, this, &TFrmBaseAD::barVolumeChange);
}

TFrmBaseAD::~TFrmBaseAD() = default;

TFrmBaseAD* TFrmBaseAD::instance()
{
    return g_window.data();
}

void TFrmBaseAD::setPlayer(std::unique_ptr<AdvertPlayer> player)
{
    m_player = std::move(player);
    connect(m_player.get(), &AdvertPlayer::ended, this, &TFrmBaseAD::videoEnded);
    // The bar takes int milliseconds, so longer values are capped at INT_MAX, about 24.8 days.
    connect(m_player.get(), &AdvertPlayer::durationChanged, this,
            [this](qint64 ms) { ui->barPosition->setMaximum(int(qMin<qint64>(ms, INT_MAX))); });
    connect(m_player.get(), &AdvertPlayer::positionChanged, this,
            [this](qint64 ms) { ui->barPosition->setValue(int(qMin<qint64>(ms, INT_MAX))); });
}

void TFrmBaseAD::FormShow()
{
    core::TFrmBase::FormShow();
    if (m_opened)
        return;
    m_opened = true;
    // A player set before the first show is kept. One must exist before loadAdverts, which may
    // start a video at once.
    if (!m_player)
        setPlayer(makeMediaPlayer(ui->vdAD));
    placeOnCustomerScreen();
    core::guarded([&] {
        const QString logo = QDir(core::golPub().programDir).filePath(QStringLiteral("logo.jgp"));
        if (QFile::exists(logo))
            ui->imgLogo->setPixmap(QPixmap(logo));
        loadAdverts(AdvertMoment::Opening);
    });
}

void TFrmBaseAD::placeOnCustomerScreen()
{
    QScreen* primary = QGuiApplication::primaryScreen();
    QScreen* target = primary;
    for (QScreen* s : QGuiApplication::screens())
        if (s != primary) {
            target = s;
            break;
        }
    // Moved before maximizing, because a window is maximized on the screen it is on.
    if (target)
        move(target->geometry().topLeft());
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TFrmBaseAD::loadAdverts(AdvertMoment moment)
{
    m_slide.stop();
    // The position indexes whichever list is in use, so it returns to 0 before new, perhaps
    // shorter, lists arrive.
    m_position = 0;
    m_folder = advertFolder(core::golPub().programDir);
    if (!m_folder) {
        m_lists = {};
        return;
    }
    m_lists = scanAdverts(*m_folder);
    const AdvertSettings s = readAdvertSettings();
    const int interval = slideshowInterval(s.ADTime, moment);
    // The timer starts in video mode too; SlideTimer then ignores its ticks because the picture
    // tab is not current.
    if (!m_lists.pictures.isEmpty() && interval > 0) {
        m_slide.setInterval(interval);
        m_slide.start();
    }
    const QString caption = advertCaption(s.ADTitle);
    ui->pcAD->setTabText(ui->pcAD->indexOf(ui->tsPicture), caption);
    ui->pcAD->setTabText(ui->pcAD->indexOf(ui->tsVideo), caption);
    m_videos = s.videos;
    ui->pcAD->setTabVisible(ui->pcAD->indexOf(ui->tsVideo), m_videos);
    ui->pcAD->setTabVisible(ui->pcAD->indexOf(ui->tsPicture), !m_videos);
    ui->pcAD->setCurrentWidget(m_videos ? ui->tsVideo : ui->tsPicture);
    if (m_videos) {
        if (m_player)
            m_player->stop();
        playVideo();
    }
}

void TFrmBaseAD::playVideo()
{
    if (!m_player || !m_folder || m_lists.videos.isEmpty())
        return;
    const std::optional<QString> file = advertFile(*m_folder, m_lists.videos.at(m_position));
    if (!file)
        return;
    ui->barPosition->setValue(0);
    m_player->play(*file);
    // The slider only follows the player here; unblocked, the change would go back through
    // barVolumeChange and set the volume again.
    const QSignalBlocker quiet(ui->barVolume);
    ui->barVolume->setValue(m_player->volume());
}

void TFrmBaseAD::SlideTimer()
{
    if (ui->pcAD->currentWidget() != ui->tsPicture || !m_folder || m_lists.pictures.isEmpty())
        return;
    m_position = nextAdvert(m_position, int(m_lists.pictures.size()));
    const QString relative = m_lists.pictures.at(m_position);
    if (const std::optional<QString> file = advertFile(*m_folder, relative)) {
        ui->imgAD->setPixmap(QPixmap(*file));
        m_shownPicture = relative;
    }
}

void TFrmBaseAD::videoEnded()
{
    if (m_lists.videos.isEmpty())
        return;
    m_position = nextAdvert(m_position, int(m_lists.videos.size()));
    if (m_player)
        m_player->stop();
    ui->barPosition->setValue(0);
    playVideo();
}

void TFrmBaseAD::barVolumeChange(int value)
{
    if (m_player)
        m_player->setVolume(value);
}

void TFrmBaseAD::imgLogoDblClick()
{
    TFrmBaseADSet dialog(this);
    dialog.exec();
    // Runs after a cancelled dialog too, restarting from the first position.
    core::guarded([&] { loadAdverts(AdvertMoment::AfterSettings); });
}

bool TFrmBaseAD::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->imgLogo && event->type() == QEvent::MouseButtonDblClick) {
        imgLogoDblClick();
        return true;
    }
    return core::TFrmBase::eventFilter(watched, event);
}

void TFrmBaseAD::showLines(const QList<AdvertLine>& lines)
{
    auto* grid = qobject_cast<QGridLayout*>(ui->pnlLines->layout());
    // Deleting a layout item does not delete its widget, so the old labels are deleted separately.
    while (QLayoutItem* item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < lines.size(); ++i) {
        const AdvertLine& l = lines.at(i);
        // No "2", name "Tea", amount "1" and SPrice "8" give "2 Tea 1 × 8"; a JPrice of "2" adds "
        // +2", while an empty one or "0" adds nothing.
        QString text = l.No + QLatin1Char(' ') + l.C_Name + QLatin1Char(' ') + l.Amount + QStringLiteral(" × ") + l.SPrice;
        if (!l.JPrice.isEmpty() && l.JPrice != QLatin1String("0"))
            text += QStringLiteral(" +") + l.JPrice;
        if (!l.JGWay.isEmpty())
            text += QLatin1Char(' ') + l.JGWay;
        auto* label = new QLabel(text, ui->pnlLines);
        label->setObjectName(QStringLiteral("line%1").arg(i));
        label->setStyleSheet(QStringLiteral("color: white;"));
        // Three labels to a row: index 4 lands in row 1, column 1.
        grid->addWidget(label, i / 3, i % 3);
    }
}

void TFrmBaseAD::showAmount(const QString& label, const QString& amount)
{
    ui->lblMoneyTitle->setText(label);
    ui->lblMoney->setText(amount);
}

TFrmBaseADSet::TFrmBaseADSet(QWidget* parent) : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseADSet>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseADSet"));
    // Moved by its arrows only, so a typed value never leaves the range.
    ui->spnTime->findChild<QLineEdit*>()->setReadOnly(true);
    const AdvertSettings s = readAdvertSettings();
    // Text that is not a number converts to 0, which the spin box then brings into its own range.
    ui->spnTime->setValue(s.ADTime.trimmed().toInt());
    ui->edtTitle->setText(s.ADTitle);
    (s.videos ? ui->rbVideo : ui->rbPicture)->setChecked(true);
    connect(ui->btnOK, &QPushButton::clicked, this, &TFrmBaseADSet::btnOKClick);
    connect(ui->btnExit, &QPushButton::clicked, this, &TFrmBaseADSet::btnExitClick);
}

TFrmBaseADSet::~TFrmBaseADSet() = default;

void TFrmBaseADSet::btnOKClick()
{
    core::guarded([&] {
        // Written before accept, so a write that throws leaves the dialog open with its entries.
        writeAdvertSettings(ui->rbVideo->isChecked(), ui->spnTime->value(), ui->edtTitle->text());
        accept();
    });
}

void TFrmBaseADSet::btnExitClick()
{
    reject();
}

} // namespace counter
