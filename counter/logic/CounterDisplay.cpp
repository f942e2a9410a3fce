/*
 * Drives the counter's customer display and opens its cash drawer. A station setting gives a model
 * code; the code picks a row of the model table and a driver object, and each step of label,
 * amount, price and name goes to that driver. Models "6", "7" and "9" have drivers here because
 * they show more than the amount; the rest fall through to the shared factory. A CounterDisplay is
 * started with a port, shown steps, then closed. Text leaves for the devices as GBK bytes, so
 * widths are counted in bytes.
 */
#include "counter/logic/CounterDisplay.h"

#include "core/logic/Money.h"
#include "frontdesk/logic/PosBill.h"
#include "frontdesk/logic/PosSettings.h"
#include "frontdesk/logic/StationDevices.h"
#include "platform/logic/Gbk.h"

#include <QHash>

namespace counter {

namespace {

using frontdesk::DisplayModel;
using frontdesk::DisplayState;
using frontdesk::DisplayStep;

const QString kWelcomeName = QStringLiteral("欢迎光临");

// The VFD210C at the counter shows the line just ordered above the amount.
class CounterVfd210Display : public frontdesk::Vfd210Display
{
public:
    using Vfd210Display::Vfd210Display;
    void show(DisplayState&, const DisplayStep& step) override
    {
        m_driver->display_num1(platform::toGbk(step.name + step.price));
        m_driver->display_num2(platform::toGbk(step.label + step.amount));
    }
};

// The VFD210E has two lines of Latin text: the price or a welcome, and the amount under an
// English label.
class EnglishTwoLineDisplay : public frontdesk::DisplayModelDriver
{
public:
    explicit EnglishTwoLineDisplay(const DisplayModel& m) : m_model(m) {}
    void open(DisplayState& state) override { frontdesk::openDirectDisplay(state, m_model.baud); }
    void show(DisplayState& state, const DisplayStep& step) override
    {
        // A label outside this table falls back to itself and is sent in GBK as it came.
        static const QHash<QString, QString> labels{{QStringLiteral("合计:"), QStringLiteral("Total: ")},
                                                    {QStringLiteral("找赎:"), QStringLiteral("Return: ")},
                                                    {QStringLiteral("单价:"), QStringLiteral("Price: ")},
                                                    {QStringLiteral("实收:"), QStringLiteral("Gath: ")}};
        const QString label = labels.value(step.label, step.label);
        // Only the exact welcome name switches the text. The price is appended either way, so a
        // greeting stands alone only when its step has an empty price.
        const QString first = step.name == kWelcomeName ? QStringLiteral("Wellcome....") : QStringLiteral("Price: ");
        // Both lines go out in one write that begins with the clear, so nothing of the step before
        // stays beside a shorter text.
        const QByteArray bytes = frontdesk::displayBytes::clear() + frontdesk::displayBytes::amount(first + step.price)
                                 + QByteArray("\x1b\x51\x42", 3) + platform::toGbk(label + step.amount) + '\r';
        frontdesk::writeDirectDisplay(state, m_model.baud, bytes);
    }

private:
    DisplayModel m_model;
};

// The LCD displays show the dish and its price above the amount; they are cleared before
// the port closes.
class CounterLcdDisplay : public frontdesk::LcdVfdDisplay
{
public:
    using LcdVfdDisplay::LcdVfdDisplay;
    void show(DisplayState&, const DisplayStep& step) override
    {
        clearAll();
        // The 20 bytes cover dish, sign and price together. A name of 8 Chinese characters takes
        // 16 bytes and the sign 2, which leaves 2 for the price.
        send(1, 1, platform::toGbk(gbkPrefix(step.name + QStringLiteral("￥") + step.price, 20)));
        send(2, 2, platform::toGbk(step.label + step.amount));
    }
    // The port is let go even when the display does not clear.
    void close(DisplayState& state) override
    {
        // Clearing has to come first: it still needs the port that the base class gives up.
        m_driver->CLSALL();
        LcdVfdDisplay::close(state);
    }
};

// Picks the models whose port is also opened as a data port once the display has started: the two
// DataPort models "5" and "8", and the direct-write models "1" and "2" as well.
bool testsDataPort(const QString& code)
{
    return code == QLatin1String("1") || code == QLatin1String("2") || code == QLatin1String("5")
           || code == QLatin1String("8");
}

} // namespace

// The table is built at the first call and the same object is returned from then on. Names are
// taken by position, so counterDisplayChoices() needs at least ten entries in the order of the
// codes: the row "4" carries names[4]. The last entry, with its empty code, stands for codes that
// are not listed.
const frontdesk::DisplayModels& counterDisplayModels()
{
    using P = frontdesk::DisplayProtocol;
    static const QByteArray b0("\x02\x42\x30", 3);    // STX "B0"
    const QStringList& names = counterDisplayChoices();
    static const frontdesk::DisplayModels models{
        {
            {QStringLiteral("0"), names[0], P::None, 0, {}},
            {QStringLiteral("1"), names[1], P::DirectWrite, 2400, b0},
            {QStringLiteral("2"), names[2], P::DirectWrite, 2400, b0},
            {QStringLiteral("3"), names[3], P::IndicatorLine, 2400, {}},
            {QStringLiteral("4"), names[4], P::ResetClear, 9600, {}},
            {QStringLiteral("5"), names[5], P::DataPort, 2400, {}},
            {QStringLiteral("6"), names[6], P::Vfd210, 9600, {}},
            {QStringLiteral("7"), names[7], P::DirectWrite, 9600, {}},
            {QStringLiteral("8"), names[8], P::DataPort, 2400, {}},
            {QStringLiteral("9"), names[9], P::LcdVfd, 9600, {}},
        },
        {QString(), QString(), P::DirectWrite, 9600, b0},
    };
    return models;
}

// The choice goes by the model's code and not by its protocol, so giving another row the protocol
// Vfd210 or LcdVfd would not bring it the drivers of this file.
std::unique_ptr<frontdesk::DisplayModelDriver> makeCounterDisplayDriver(const DisplayModel& model,
                                                                        const platform::DisplayDrivers& drivers)
{
    if (model.code == QLatin1String("6"))
        return std::make_unique<CounterVfd210Display>(model, drivers.vfd210);
    if (model.code == QLatin1String("7"))
        return std::make_unique<EnglishTwoLineDisplay>(model);
    if (model.code == QLatin1String("9"))
        return std::make_unique<CounterLcdDisplay>(model, drivers.lcdVfd);
    return frontdesk::makeModelDriver(model, drivers);
}

// The settings are read at each call. "No choice" becomes an empty text and stays apart from model
// "0", though InitCustomerDisplay starts nothing for either.
QString counterDisplayCode()
{
    const int m = readCounterSettings().KMonitor;
    return m == kNoChoice ? QString() : QString::number(m);
}

QString displayAmount(const QString& amount)
{
    core::Money m;
    if (!core::Money::tryParse(amount.trimmed(), &m))
        return amount;
    // "#.00" would drop the zero before the point; a display showing ".50" is read wrong.
    return m.toString(2);
}

// The size is measured after conversion: "欢迎光临" is 4 characters but 8 bytes, so it passes a limit
// of 8 whole and is cut at 7.
QString gbkPrefix(const QString& text, int bytes)
{
    if (platform::toGbk(text).size() <= bytes)
        return text;
    // The names hold no line breaks: the first one is where the cut falls.
    const QString broken = frontdesk::breakCaption(text, bytes);
    // Without a line break indexOf gives -1, and left(-1) returns the whole text.
    return broken.left(broken.indexOf(QLatin1Char('\n')));
}

// m_display is built from m_modelCode, so m_modelCode must stay declared before it in the class:
// members are initialised in the order of declaration.
CounterDisplay::CounterDisplay(std::function<QString()> modelCode, platform::DisplayDrivers drivers)
    : m_modelCode(std::move(modelCode)),
      m_display(counterDisplayModels(), m_modelCode, std::move(drivers), makeCounterDisplayDriver)
{
}

void CounterDisplay::InitCustomerDisplay(const QString& portName)
{
    const QString code = m_modelCode ? m_modelCode().trimmed() : QString();
    if (code.isEmpty() || code == QLatin1String("0"))
        return;
    // The library model "3" takes only a port it can number; the others start on the first
    // port when none is named.
    const QString port = code != QLatin1String("3") && portName.trimmed().isEmpty() ? QStringLiteral("Com1") : portName;
    m_display.InitCustomerDisplay(port);
    // Reached only when the display's own start has not thrown.
    if (testsDataPort(code))
        frontdesk::OpenDataPort(port);
}

// The advert window is served before the display, so it has the new amount even when the display
// step throws.
void CounterDisplay::ShowOnCustomerDisplay(const QString& label, const QString& amount, const QString& price,
                                           const QString& name)
{
    const QString shown = displayAmount(amount);
    if (advert)
        advert(label, shown);
    m_display.show(DisplayStep{label, shown, price, name});
}

void CounterDisplay::close()
{
    m_display.FormClose();
}

// Only the two drawer settings are carried over; the other fields of PosSettings keep their
// defaults.
void OpenCashDrawer(const CounterSettings& s)
{
    frontdesk::PosSettings drawer;
    drawer.MoneyBox = s.MoneyBox;
    drawer.MoneyBoxFile = s.MoneyBoxFile;
    frontdesk::openStationDrawer(drawer);
}

} // namespace counter
