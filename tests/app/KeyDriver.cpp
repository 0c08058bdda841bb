// Loaded into the real program with LD_PRELOAD by the start-up tests, it plays a script of key
// presses to whichever window is in front, the way a user at the keyboard would: keys enter
// through the platform's input path (QTest's window functions), so focus, default buttons and
// modality decide where they land, as they do for a person. The script is the file that
// STILLWAVE_KEY_SCRIPT names, one command a line:
//   window <title>   wait until the window in front (a modal dialog first) has this title
//   see <text>       wait until a visible label or button in that window shows this text
//   key <keys>       press and release, in QKeySequence's portable text ("Return", "Alt+N")
//   type <text>      type each character of the text
//   say <text>       print the text as a line on standard output (the test reads it)
// Blank lines and lines starting with "#" are skipped. The program is not changed by any of it.
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kPollMs = 50;

class KeyDriver : public QObject {
public:
    explicit KeyDriver(QStringList lines) : lines_(std::move(lines))
    {
        auto* timer = new QTimer(this);
        QObject::connect(timer, &QTimer::timeout, this, &KeyDriver::Step);
        timer->start(kPollMs);
    }

private:
    static QWidget* Front()
    {
        if (QWidget* modal = QApplication::activeModalWidget())
            return modal;
        return QApplication::activeWindow();
    }

    static bool Shows(QWidget* window, const QString& text)
    {
        for (QLabel* label : window->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text)
                return true;
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
            if (button->isVisible() && button->text() == text)
                return true;
        return false;
    }

    // Runs commands until one has to wait; a wait is tried again at the next tick.
    void Step()
    {
        while (next_ < lines_.size()) {
            const QString line = lines_[next_].trimmed();
            const QString command = line.section(QLatin1Char(' '), 0, 0);
            const QString argument = line.section(QLatin1Char(' '), 1);
            QWidget* front = Front();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            } else if (command == QLatin1String("say")) {
                std::printf("%s\n", qPrintable(argument));
                std::fflush(stdout);
            } else if (!front || !front->windowHandle() || !front->isVisible()) {
                return;
            } else if (command == QLatin1String("window")) {
                if (front->windowTitle() != argument)
                    return;
            } else if (command == QLatin1String("see")) {
                if (!Shows(front, argument))
                    return;
            } else if (command == QLatin1String("key")) {
                const QKeyCombination keys = QKeySequence::fromString(argument)[0];
                ++next_;  // the key may open a window with an event loop of its own
                QTest::keyClick(front->windowHandle(), keys.key(), keys.keyboardModifiers());
                continue;
            } else if (command == QLatin1String("type")) {
                ++next_;
                for (const QChar c : argument)
                    QTest::keyClick(front->windowHandle(), c.toLatin1());
                continue;
            } else {
                std::fprintf(stderr, "key driver: unknown command: %s\n", qPrintable(line));
            }
            ++next_;
        }
    }

    QStringList lines_;
    qsizetype next_ = 0;
};

void StartKeyDriver()
{
    const QByteArray path = qgetenv("STILLWAVE_KEY_SCRIPT");
    QFile file(QString::fromLocal8Bit(path));
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    static KeyDriver* const driver = new KeyDriver(lines);  // lives as long as the program
    static_cast<void>(driver);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartKeyDriver)
