#include "posixserialport.h"
#include "ptypair.h"
#include "stdoutcapture.h"

#include <QtTest>
#include <cstring>
#include <memory>
#include <vector>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The termios port on pseudo-terminals: a real tty device opened by name.
class TstSerialPort : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_pty.reset(new PtyPair); QVERIFY(m_pty->isValid()); }
    void cleanup() { m_pty.reset(); }
    void secondOpenerIsToldItIsInUse();
    void missingDeviceGivesSystemReason();
    void permissionDeniedSaysHowToFix();
    void settingsAppliedThenRestored();
    void unknownBaudRunsAt9600WithWarning();
    void readReturnsWhatArrived();
    void farSideGoneIsAFault();
    void writeGivesUpWhenLineIsStuck();
    void goneTerminalsNumberIsNotTakenOver();

private:
    QScopedPointer<PtyPair> m_pty;
};

// A pseudo-terminal named by its /dev/pts path that went away is not
// reopened when the system hands its number to another program's terminal;
// that terminal stays free for its own user.
void TstSerialPort::goneTerminalsNumberIsNotTakenOver()
{
    PosixSerialPort port;
    const QString name = m_pty->slaveName();
    QVERIFY(port.open(name));
    port.close();
    m_pty.reset();
    // Terminals are told apart by when they were made, to the kernel's
    // clock tick: the next one comes a little later, as another program's
    // would.
    QThread::msleep(20);
    // The lowest free number is handed out first: ours, soon enough.
    std::vector<std::unique_ptr<PtyPair>> others;
    for (int k = 0; k < 64 && (others.empty() || others.back()->slaveName() != name); ++k)
        others.push_back(std::make_unique<PtyPair>());
    if (others.back()->slaveName() != name)
        QSKIP("the system did not hand the number out again");
    QVERIFY(!port.open(name));
    QCOMPARE(port.errorCode(), ENOENT);
    PosixSerialPort theirs;
    QVERIFY2(theirs.open(name), qPrintable(theirs.errorString()));
    m_pty.reset(new PtyPair);
}

void TstSerialPort::secondOpenerIsToldItIsInUse()
{
    PosixSerialPort first, second;
    QVERIFY(first.open(m_pty->slaveName()));
    QVERIFY(!second.open(m_pty->slaveName()));
    QCOMPARE(second.errorCode(), EBUSY);
    QVERIFY2(second.errorString().contains("in use"), qPrintable(second.errorString()));
    QVERIFY(!second.isOpen());
    // Closing hands the port on.
    QVERIFY(first.close());
    QVERIFY(second.open(m_pty->slaveName()));
}

void TstSerialPort::missingDeviceGivesSystemReason()
{
    PosixSerialPort port;
    QVERIFY(!port.open("/nonexistent/ttyX"));
    QCOMPARE(port.errorCode(), ENOENT);
    QCOMPARE(port.errorString(), QString::fromLocal8Bit(std::strerror(ENOENT)));
}

// A user outside the dialout group is refused by the system; the message has
// to tell them the command that fixes it.  Root is never refused, so as root
// the open runs in a child that has become "nobody".
void TstSerialPort::permissionDeniedSaysHowToFix()
{
    const QByteArray device = QFile::encodeName(m_pty->slaveName());
    const bool root = geteuid() == 0;
    QVERIFY(chmod(device.constData(), root ? 0600 : 0000) == 0);
    int code = 0;
    QString text;
    if (!root) {
        PosixSerialPort port;
        QVERIFY(!port.open(m_pty->slaveName()));
        code = port.errorCode();
        text = port.errorString();
    } else {
        int channel[2];
        QVERIFY(pipe(channel) == 0);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::close(channel[0]);
            const passwd *nobody = getpwnam("nobody");
            if (!nobody || setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
                _exit(1);
            PosixSerialPort port;
            const bool opened = port.open(QString::fromLocal8Bit(device));
            const QByteArray report = QByteArray::number(opened ? 0 : port.errorCode()) + '\n'
                + port.errorString().toUtf8();
            const bool written = ::write(channel[1], report.constData(), size_t(report.size())) == report.size();
            _exit(written ? 0 : 1);
        }
        ::close(channel[1]);
        QByteArray report;
        char buffer[512];
        for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
            report.append(buffer, int(n));
        ::close(channel[0]);
        int status = 0;
        waitpid(child, &status, 0);
        QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the child could not become nobody");
        code = report.left(report.indexOf('\n')).toInt();
        text = QString::fromUtf8(report.mid(report.indexOf('\n') + 1));
    }
    QCOMPARE(code, EACCES);
    const QString user = root ? QStringLiteral("nobody") : QString::fromLocal8Bit(getpwuid(geteuid())->pw_name);
    QVERIFY2(text.startsWith(QString::fromLocal8Bit(std::strerror(EACCES))), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("sudo usermod -aG dialout ") + user), qPrintable(text));
}

void TstSerialPort::settingsAppliedThenRestored()
{
    // Found cooked, with echo and line-end translation, as a console port is.
    struct termios before {};
    QCOMPARE(tcgetattr(m_pty->master(), &before), 0);
    before.c_lflag |= ICANON | ECHO | ISIG;
    before.c_iflag |= ICRNL | IXON;
    QCOMPARE(tcsetattr(m_pty->master(), TCSANOW, &before), 0);
    QCOMPARE(tcgetattr(m_pty->master(), &before), 0);

    PosixSerialPort port;
    QVERIFY(port.open(m_pty->slaveName()));
    QVERIFY(port.saveSettings());
    QVERIFY(port.applySettings({38400, 7, 2, 'E'}));

    // The master side reports the slave's settings.  Pseudo-terminals force
    // CS8 and drop PARENB, so data bits and parity show only in INPCK.
    struct termios t {};
    QCOMPARE(tcgetattr(m_pty->master(), &t), 0);
    QCOMPARE(cfgetospeed(&t), speed_t(B38400));
    QVERIFY(t.c_cflag & CSTOPB);
    QVERIFY(t.c_iflag & INPCK);
    QVERIFY(!(t.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP)));
    QVERIFY(!(t.c_lflag & (ICANON | ECHO | ISIG)));
    QVERIFY(!(t.c_oflag & OPOST));

    QVERIFY(port.applySettings({9600, 8, 1, 'N'}));
    QCOMPARE(tcgetattr(m_pty->master(), &t), 0);
    QVERIFY(!(t.c_iflag & INPCK));
    QVERIFY(!(t.c_cflag & CSTOPB));

    QVERIFY(port.restoreSettings());
    QCOMPARE(tcgetattr(m_pty->master(), &t), 0);
    QCOMPARE(t.c_lflag, before.c_lflag);
    QCOMPARE(t.c_iflag, before.c_iflag);
    QCOMPARE(cfgetospeed(&t), cfgetospeed(&before));
    QVERIFY(port.close());
}

void TstSerialPort::unknownBaudRunsAt9600WithWarning()
{
    PosixSerialPort port;
    QVERIFY(port.open(m_pty->slaveName()));
    StdoutCapture out;
    QVERIFY(port.applySettings({14400, 8, 1, 'N'}));
    QCOMPARE(out.text(), QString("WARNING Unknown baud rate 14400 for %1 (B9600 used)\n").arg(m_pty->slaveName()));
    struct termios t {};
    QCOMPARE(tcgetattr(m_pty->master(), &t), 0);
    QCOMPARE(cfgetospeed(&t), speed_t(B9600));
}

void TstSerialPort::readReturnsWhatArrived()
{
    PosixSerialPort port;
    QVERIFY(port.open(m_pty->slaveName()));
    QVERIFY(port.applySettings({19200, 8, 1, 'N'}));
    quint8 buffer[16];
    QCOMPARE(port.read(buffer, sizeof buffer, 1), 0);

    // Binary bytes pass untouched: CR, XON/XOFF, NUL, 0xFF.
    const QByteArray sent = QByteArray::fromHex("0d0a1113007fff03");
    QVERIFY(m_pty->write(sent));
    QByteArray got;
    for (int i = 0; i < 2000 && got.size() < sent.size(); ++i) {
        const int n = port.read(buffer, 3, 1);
        QVERIFY(n >= 0 && n <= 3);
        got.append(reinterpret_cast<const char *>(buffer), n);
    }
    QCOMPARE(got.toHex(), sent.toHex());
}

void TstSerialPort::farSideGoneIsAFault()
{
    PosixSerialPort port;
    QVERIFY(port.open(m_pty->slaveName()));
    QVERIFY(port.applySettings({19200, 8, 1, 'N'}));
    m_pty->closeMaster();
    quint8 buffer[16];
    QCOMPARE(port.read(buffer, sizeof buffer, 100), -1);
    QVERIFY(!port.errorString().isEmpty());
}

void TstSerialPort::writeGivesUpWhenLineIsStuck()
{
    PosixSerialPort port;
    QVERIFY(port.open(m_pty->slaveName()));
    QVERIFY(port.applySettings({19200, 8, 1, 'N'}));
    // Nobody reads the master side, so the terminal's buffers fill up.
    const QByteArray lots(4 << 20, 'x');
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(port.write(reinterpret_cast<const quint8 *>(lots.constData()), lots.size()), -1);
    QCOMPARE(port.errorCode(), ETIMEDOUT);
    QVERIFY2(timer.elapsed() >= 900, qPrintable(QString::number(timer.elapsed())));
}

QTEST_GUILESS_MAIN(TstSerialPort)
#include "tst_serialport.moc"
