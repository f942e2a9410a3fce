/*
 * Drives a station's customer display through one protocol object chosen by the model code.
 * StationDisplay looks the code up in the program's model table, has the factory build the
 * matching driver, and passes it the shared DisplayState at opening, show and closing. The direct
 * models open the port for the opening alone and go through writeSerial for each show, whereas the
 * indicator model holds its line and the two driver models call a vendor interface. The port name
 * is stored by InitCustomerDisplay, so that call has to come before a show. Failures leave as
 * exceptions.
 */
#include "frontdesk/logic/StationDisplay.h"

#include "core/logic/Errors.h"
#include "frontdesk/logic/StationDevices.h"
#include "platform/logic/DevicePorts.h"
#include "platform/logic/Gbk.h"

#include <QHash>

namespace frontdesk {

namespace {

const QString kNoDriverPort = QStringLiteral("无法打开连接客显串口");
const QString kNotCleared = QStringLiteral("清屏不成功！");
const QString kCannotOpen = QStringLiteral("无法打开串口");
const QString kCannotInit = QStringLiteral("初始串口失败！");
const QString kWelcome = QStringLiteral("欢迎光临...");
const QString kLcdWelcome = QStringLiteral("--欢迎光临--");
const QString kZero = QStringLiteral("0.00");

// The indicator lamps under the amount: ESC "s" and the lamp's digit.
QByteArray indicator(char lamp)
{
    // The lamp goes out as a digit character, not a number: indicator('2') gives the bytes 1B 73
    // 32.
    return QByteArray("\x1b\x73", 2) + lamp;
}

core::Error outputError(const QString& portName)
{
    return core::Error(QStringLiteral("客显端口 %1 写入失败。").arg(portName));
}

// Stands in where there is no display, so makeModelDriver never answers null and its callers can
// call open and show without a test.
class NoDisplay : public DisplayModelDriver
{
public:
    void open(DisplayState&) override {}
    void show(DisplayState&, const DisplayStep&) override {}
};

// The models written directly share their opening.
class DirectModel : public DisplayModelDriver
{
public:
    explicit DirectModel(const DisplayModel& m) : m_model(m) {}
    void open(DisplayState& state) override { openDirectDisplay(state, m_model.baud); }

protected:
    DisplayModel m_model;
};

// The pole displays that take the amount after a prefix and a reset once per screen.
class DirectWriteDisplay : public DirectModel
{
public:
    using DirectModel::DirectModel;
    // The first show sends prefix, reset, clear and amount; later ones start at the clear. For
    // model "1" and "12.5" the first is 02 42 32 1B 40 0C 1B 51 41, the text and 0D, and the
    // second begins at 0C.
    void show(DisplayState& state, const DisplayStep& step) override
    {
        if (state.portName.isEmpty())
            return;
        QByteArray bytes;
        const bool first = !state.initialised;
        if (first)
            bytes += m_model.prefix + displayBytes::reset();
        bytes += displayBytes::clear() + displayBytes::amount(step.amount);
        writeDirectDisplay(state, m_model.baud, bytes);
        // Set only after the write, which throws on failure, so a first show that failed sends the
        // prefix and reset again next time.
        if (first)
            state.initialised = true;
    }
};

// The display that is only reset and cleared at each show.
class ResetClearDisplay : public DirectModel
{
public:
    using DirectModel::DirectModel;
    // The step is ignored: whatever the amount, the display gets 1B 40 0C.
    void show(DisplayState& state, const DisplayStep&) override
    {
        if (state.portName.isEmpty())
            return;
        writeDirectDisplay(state, m_model.baud, displayBytes::reset() + displayBytes::clear());
        state.initialised = true;
    }
};

// The display whose port is tested before each amount, which it shows under its lamp.
class DataPortDisplay : public DirectModel
{
public:
    using DirectModel::DirectModel;
    void show(DisplayState& state, const DisplayStep& step) override
    {
        if (state.portName.isEmpty())
            return;
        // Called for its refusal alone: it throws DeviceNotice before a byte is sent. The device
        // it answers is dropped because writeDirectDisplay looks the port up itself.
        OpenDataPort(state.portName);
        writeDirectDisplay(state, m_model.baud,
                    displayBytes::reset() + displayBytes::clear() + displayBytes::amount(step.amount)
                        + displayLamp(step.label, false));
    }
};

// The display whose driver opens the line once and keeps it open for the screen; this
// platform's form of that driver writes the same bytes on a serial line of ours.
class IndicatorLineDisplay : public DisplayModelDriver
{
public:
    explicit IndicatorLineDisplay(const DisplayModel& m) : m_model(m) {}
    void open(DisplayState& state) override
    {
        // Only names with a COM number reach portDevice. A name without one, a missing device and
        // a line that fails to open or to take its settings all end in the same message.
        const std::optional<QString> device =
            platform::comPortNumber(state.portName) ? platform::portDevice(state.portName) : std::nullopt;
        if (!device || m_line.open(*device, m_model.baud) != platform::SerialLine::Opened::Ok)
            throw core::UserError(kNoDriverPort);
        send(state, displayBytes::reset());
    }
    // Lamp and amount are two writes, the lamp first. A label without a lamp yields no bytes and
    // send skips it, so the lamp lit before is not changed by this show.
    void show(DisplayState& state, const DisplayStep& step) override
    {
        send(state, displayLamp(step.label, true));
        send(state, displayBytes::amount(step.amount));
    }

private:
    // A line that did not open takes nothing, as the driver's send does.
    void send(const DisplayState& state, const QByteArray& bytes)
    {
        // An unopened line is passed over silently, but a failed write on an open one is an error.
        if (!bytes.isEmpty() && m_line.isOpen() && !m_line.write(bytes))
            throw outputError(state.portName);
    }

    DisplayModel m_model;
    // A member rather than a local, so the line opened in open() is still there at each show().
    platform::SerialLine m_line;
};

} // namespace

// The lamp a label lights: "合计:" 合计, "实收:" 实收, "找赎:" 找赎, "单价:" 单价; "小计:" the
// total's lamp where the model has one for it, other labels none.
QByteArray displayLamp(const QString& label, bool subtotalLit)
{
    // The match is exact and includes the colon: "合计:" finds '2', while "合计" without it finds
    // nothing and gets empty bytes.
    static const QHash<QString, char> lamps{{QStringLiteral("合计:"), '2'}, {QStringLiteral("实收:"), '3'},
                                            {QStringLiteral("找赎:"), '4'}, {QStringLiteral("单价:"), '1'}};
    // "小计:" borrows the total's lamp only when the caller allows it: true gives 1B 73 32, false
    // falls through to the table, which has no such label.
    if (subtotalLit && label == QStringLiteral("小计:"))
        return indicator('2');
    const auto l = lamps.constFind(label);
    return l == lamps.constEnd() ? QByteArray() : indicator(*l);
}

// The opening of every model written directly: the port (COM1 when none is named) set to
// the model's speed, 8 data bits, no parity, 1 stop bit, then reset.
void openDirectDisplay(const DisplayState& state, qint32 baud)
{
    const QString name = state.portName.isEmpty() ? QStringLiteral("Com1") : state.portName;
    const std::optional<QString> device = platform::portDevice(name);
    if (!device)
        throw core::UserError(kCannotOpen);
    platform::SerialLine line;
    // The two failures keep separate messages: a port that cannot be opened, and one that opens
    // but refuses the speed or format.
    switch (line.open(*device, baud)) {
    case platform::SerialLine::Opened::CannotOpen:
        throw core::UserError(kCannotOpen);
    case platform::SerialLine::Opened::CannotSetLine:
        throw core::UserError(kCannotInit);
    case platform::SerialLine::Opened::Ok:
        break;
    }
    // The error carries the name really used, so it says Com1 when the state's port name is empty.
    if (!line.write(displayBytes::reset()))
        throw outputError(name);
    line.clearBreak();
    line.close();
}

// A show of a model written directly goes to the port named at the opening; without one
// nothing is sent (the opening's COM1 is a guess that a show does not repeat).
void writeDirectDisplay(const DisplayState& state, qint32 baud, const QByteArray& bytes)
{
    // The port is resolved anew at each write. A missing device and a failed write both become the
    // output error here, unlike the opening, where a missing device is a UserError.
    const std::optional<QString> device = platform::portDevice(state.portName);
    if (!device || platform::writeSerial(*device, baud, bytes) != platform::SerialWrite::Written)
        throw outputError(state.portName);
}

Vfd210Display::Vfd210Display(const DisplayModel& m, std::shared_ptr<platform::Vfd210Driver> d)
    : m_model(m), m_driver(std::move(d))
{
}

void Vfd210Display::open(DisplayState& state)
{
    const int port = platform::comPortNumber(state.portName);
    // The zero test comes first, so com_init is never called for a name that is not a COM port.
    if (port == 0 || !m_driver->com_init(port, m_model.baud))
        throw core::UserError(kNoDriverPort);
    m_driver->clear_vfd();
    m_driver->display_num1(platform::toGbk(kWelcome));
    m_driver->display_num2(platform::toGbk(kZero));
}

// The welcome is sent again with each show, and label and amount go out joined as one text, "合计:"
// and "125.5" as "合计:125.5". The step's price and name are not used.
void Vfd210Display::show(DisplayState&, const DisplayStep& step)
{
    m_driver->display_num1(platform::toGbk(kWelcome));
    m_driver->display_num2(platform::toGbk(step.label + step.amount));
}

LcdVfdDisplay::LcdVfdDisplay(const DisplayModel& m, std::shared_ptr<platform::LcdVfdDriver> d)
    : m_model(m), m_driver(std::move(d))
{
}

void LcdVfdDisplay::open(DisplayState& state)
{
    const int port = platform::comPortNumber(state.portName);
    if (port == 0 || !m_driver->OpenPort(port, m_model.baud))
        throw core::UserError(kNoDriverPort);
    // A refused clear throws, so neither opening text is sent after it.
    clearAll();
    send(2, 1, platform::toGbk(kLcdWelcome));
    send(2, 2, platform::toGbk(kZero));
}

// The display is cleared and both texts are placed again at each show; if the clear is refused,
// neither is sent.
void LcdVfdDisplay::show(DisplayState&, const DisplayStep& step)
{
    clearAll();
    send(1, 1, platform::toGbk(kWelcome));
    send(2, 2, platform::toGbk(step.label + step.amount));
}

void LcdVfdDisplay::close(DisplayState&)
{
    m_driver->ClosePort();
}

void LcdVfdDisplay::clearAll()
{
    if (!m_driver->CLSALL())
        throw core::UserError(kNotCleared);
}

void LcdVfdDisplay::send(int first, int second, const QByteArray& bytes)
{
    // SendData takes no position, so the cursor has to be set before it. The length counts GBK
    // bytes, not characters: "--欢迎光临--" is 8 characters but 12 bytes.
    m_driver->SetCursorPosition(first, second);
    m_driver->SendData(bytes, int(bytes.size()));
}

namespace displayBytes {

QByteArray reset()
{
    return QByteArray("\x1b\x40", 2);
}

QByteArray clear()
{
    return QByteArray("\x0c", 1);
}

// The carriage return closes the sequence: "12.5" becomes 1B 51 41 31 32 2E 35 0D.
QByteArray amount(const QString& text)
{
    return QByteArray("\x1b\x51\x41", 3) + platform::toGbk(text) + '\r';
}

} // namespace displayBytes

// The code is trimmed before the search, so " 3 " finds row "3"; blank gives the static empty row,
// whose protocol is None, and an unlisted "9" gives `other`. The reference to a table row is good
// only as long as this DisplayModels lives.
const DisplayModel& DisplayModels::of(const QString& code) const
{
    static const DisplayModel none;
    const QString c = code.trimmed();
    if (c.isEmpty())
        return none;
    for (const DisplayModel& m : listed)
        if (m.code == c)
            return m;
    return other;
}

const DisplayModels& mesaroDisplayModels()
{
    using P = DisplayProtocol;
    // These prefixes must stand before `models`, which copies them when it is built on the first
    // call.
    static const QByteArray b2("\x02\x42\x32", 3);    // STX "B2"
    static const QByteArray b0("\x02\x42\x30", 3);    // STX "B0"
    static const DisplayModels models{
        {
            {QStringLiteral("0"), QStringLiteral("无"), P::None, 0, {}},
            {QStringLiteral("1"), QStringLiteral("DIY-PDLED8"), P::DirectWrite, 2400, b2},
            {QStringLiteral("2"), QStringLiteral("DIY-PDVFD8CV"), P::DirectWrite, 2400, b2},
            {QStringLiteral("3"), QStringLiteral("隆宝IC-851A"), P::IndicatorLine, 2400, {}},
            {QStringLiteral("4"), QStringLiteral("隆宝IC-851B"), P::ResetClear, 9600, {}},
            {QStringLiteral("5"), QStringLiteral("中崎ZQ-8DL系列"), P::DataPort, 2400, {}},
            {QStringLiteral("6"), QStringLiteral("VFD210C"), P::Vfd210, 9600, {}},
            {QStringLiteral("7"), QStringLiteral("中崎LCD系列"), P::LcdVfd, 9600, {}},
        },
        {QString(), QString(), P::DirectWrite, 9600, b0},
    };
    return models;
}

std::unique_ptr<DisplayModelDriver> makeModelDriver(const DisplayModel& model, const platform::DisplayDrivers& drivers)
{
    // None leaves the switch and gets NoDisplay, as would a value outside the enum.
    switch (model.protocol) {
    case DisplayProtocol::None:
        break;
    case DisplayProtocol::DirectWrite:
        return std::make_unique<DirectWriteDisplay>(model);
    case DisplayProtocol::IndicatorLine:
        return std::make_unique<IndicatorLineDisplay>(model);
    case DisplayProtocol::ResetClear:
        return std::make_unique<ResetClearDisplay>(model);
    case DisplayProtocol::DataPort:
        return std::make_unique<DataPortDisplay>(model);
    case DisplayProtocol::Vfd210:
        return std::make_unique<Vfd210Display>(model, drivers.vfd210);
    case DisplayProtocol::LcdVfd:
        return std::make_unique<LcdVfdDisplay>(model, drivers.lcdVfd);
    }
    return std::make_unique<NoDisplay>();
}

// The model table is kept by reference and must outlive this object.
StationDisplay::StationDisplay(const DisplayModels& models, std::function<QString()> modelCode,
                                 platform::DisplayDrivers drivers, DisplayDriverFactory factory)
    : m_models(models), m_modelCode(std::move(modelCode)), m_drivers(std::move(drivers)), m_factory(std::move(factory))
{
    // Missing drivers are filled in here because the driver models call through their pointers
    // without a null test.
    if (!m_drivers.vfd210)
        m_drivers.vfd210 = std::make_shared<platform::AbsentVfd210Driver>();
    if (!m_drivers.lcdVfd)
        m_drivers.lcdVfd = std::make_shared<platform::AbsentLcdVfdDriver>();
}

StationDisplay::~StationDisplay() = default;

// Reads the model code and rebuilds the protocol object only when the code differs from the last
// one. Keeping the object otherwise matters, since it may hold an open line. Without a code
// function the code is empty, which selects the row for no display.
DisplayModelDriver* StationDisplay::driver()
{
    const QString code = m_modelCode ? m_modelCode().trimmed() : QString();
    if (!m_driver || code != m_code) {
        m_code = code;
        m_driver = m_factory ? m_factory(m_models.of(code), m_drivers) : makeModelDriver(m_models.of(code), m_drivers);
    }
    return m_driver.get();
}

void StationDisplay::InitCustomerDisplay(const QString& portName)
{
    // Stored before the opening, so the name stays in the state even when open() throws, and later
    // shows use it.
    m_state.portName = portName.trimmed();
    driver()->open(m_state);
}

void StationDisplay::ShowOnCustomerDisplay(const QString& label, const QString& amount)
{
    show(DisplayStep{label, amount, {}, {}});
}

void StationDisplay::show(const DisplayStep& step)
{
    driver()->show(m_state, step);
}

// Of the models here only LcdVfdDisplay acts on this; the others inherit the empty close().
void StationDisplay::FormClose()
{
    driver()->close(m_state);
}

} // namespace frontdesk
