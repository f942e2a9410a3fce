// The dish area of the ordering screens built for a category of 500 dishes, each with its
// price in the caption and its picture on the key: the keys made from the rows read, laid
// out and shown. Target: under 100 ms per build. The rows are read once beforehand (how
// long the read takes is the database's, measured by the ordering benchmark).
#include "bench/BenchSupport.h"
#include "core/logic/Db.h"
#include "frontdesk/logic/PosBill.h"
#include "frontdesk/screens/DishPanel.h"
#include "tableservice/logic/Ordering.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace {

constexpr int kDishes = 500;

void buildPanel(benchmark::State& state, QString engine)
{
    testsupport::TestCatalog catalog(engine);
    core::Db& db = catalog.db();
    const qint64 type = db.insert(QStringLiteral("INSERT INTO B_ChuPinType (ID, TName) VALUES ('01', '热菜') RETURNING Aut_ID"));
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("img/Chupin"));
    QDir().mkpath(folder);
    QImage picture(80, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    for (int i = 0; i < kDishes; ++i) {
        const qint64 key = db.insert(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, B_ChuPinTypeAut_ID, Unit1, UPrice1, isGQ) "
                                                    "VALUES (:c, :n, :t, '份', 28, :g) RETURNING Aut_ID"),
                                     {{":c", QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0'))},
                                      {":n", QStringLiteral("招牌红烧排骨第%1号").arg(i)}, {":t", type}, {":g", i % 25 == 0 ? 1 : 0}});
        picture.save(QDir(folder).filePath(QStringLiteral("%1.bmp").arg(key)), "BMP");
    }
    const frontdesk::PictureFolder pictures(dir.path(), QStringLiteral("img"), QString::fromLatin1(frontdesk::kDishPictures));
    frontdesk::TDishPanel panel;
    panel.resize(900, 640);
    panel.setButtonSize(QSize(93, 92));
    panel.setExtraWidth(10);
    panel.show();
    const core::Rows dishes = tableservice::loadDishes(db, QStringLiteral("01"));
    for (auto _ : state) {
        panel.setKeys(frontdesk::dishKeys(dishes, false, true), pictures);
        QCoreApplication::processEvents();
        if (panel.buttons().size() != kDishes || panel.keyButton(1)->icon().isNull())
            state.SkipWithError("the panel lost keys or pictures");
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("DishPanelOf500WithPictures", buildPanel, QStringLiteral("sqlite"))
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    return benchsupport::runWithRatios(argc, argv);
}
