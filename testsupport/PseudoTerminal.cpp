/*
 * Opens a master and slave terminal pair, makes the slave raw and holds both descriptors until
 * destruction. The test reads and writes on the master, while the code under test opens the slave
 * by its device name. If the master cannot be set up, m_master stays at -1 and the methods answer
 * with empty, false or 0.
 */
#include "testsupport/PseudoTerminal.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace testsupport {

PseudoTerminal::PseudoTerminal()
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0)
        return;
    const char* name = nullptr;
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0 || !(name = ::ptsname(m_master))) {
        ::close(m_master);
        // Marks the descriptor as gone, so isOpen() answers false and the destructor does not
        // close it a second time.
        m_master = -1;
        return;
    }
    m_device = QFile::decodeName(name);
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    // What arrives is read as it was written: no line discipline between the two ends.
    termios t{};
    if (m_slave >= 0 && ::tcgetattr(m_slave, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(m_slave, TCSANOW, &t);
    }
}

PseudoTerminal::~PseudoTerminal()
{
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

QByteArray PseudoTerminal::readAll(int quietMs)
{
    QByteArray got;
    if (m_master < 0)
        return got;
    for (;;) {
        pollfd p{m_master, POLLIN, 0};
        // The wait starts afresh after each chunk: at 150 ms, a writer that pauses 100 ms between
        // chunks is still read to its end.
        const int ready = ::poll(&p, 1, quietMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || !(p.revents & POLLIN))
            return got;
        char buf[512];
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n <= 0)
            return got;
        got.append(buf, n);
    }
}

bool PseudoTerminal::write(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (m_master >= 0 && done < bytes.size()) {
        // A write may take fewer bytes than it was offered: if 10 of 16 go, done becomes 10 and
        // the next round sends the remaining 6.
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return m_master >= 0;
}

int PseudoTerminal::speed() const
{
    termios t{};
    // On Linux the master reports the slave's settings, so this sees the speed set through the
    // device.
    if (m_master < 0 || ::tcgetattr(m_master, &t) != 0)
        return 0;
    switch (::cfgetospeed(&t)) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B115200: return 115200;
    default: return 0;
    }
}

} // namespace testsupport
