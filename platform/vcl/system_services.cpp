#include "system_services.h"

#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <memory>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

namespace {

bool quitPending = false;
int quitCode = 0;
bool programEnding = false;
bool wakeUpPosted = false;
uint32_t (*tickSource)() = nullptr;

// The tick counter's own clock, in whole milliseconds.
uint64_t monotonicMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

// Wakes the waiting loop at the very moment the tick counter reaches a value. Qt's timers on
// the GLib event loop round every wait up to a whole millisecond and start it from the moment
// they are set, not from a tick: each 25 ms pause of a sweep would last about 25.5 ms. Without
// a timer descriptor (none left to the process, say) a Qt timer wakes the loop instead, late
// by that rounding but never not at all.
class TickAlarm {
public:
    explicit TickAlarm(uint64_t tick)
        : fd_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC))
    {
        itimerspec at{};
        at.it_value.tv_sec = static_cast<time_t>(tick / 1000);
        at.it_value.tv_nsec = static_cast<long>(tick % 1000) * 1000000;
        if (fd_ >= 0 && timerfd_settime(fd_, TFD_TIMER_ABSTIME, &at, nullptr) == 0) {
            notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
            // Read at once: a descriptor left readable would wake every loop that runs inside
            // this wait (a pause of a sweep started in it, a box) at once, again and again.
            QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
                uint64_t expirations = 0;
                [[maybe_unused]] const ssize_t taken = read(fd_, &expirations, sizeof expirations);
                notifier_->setEnabled(false);
            });
            return;
        }
        const uint64_t now = monotonicMilliseconds();
        fallback_.setSingleShot(true);
        fallback_.setTimerType(Qt::PreciseTimer);
        fallback_.start(static_cast<int>(tick > now ? tick - now : 0));
    }
    ~TickAlarm()
    {
        notifier_.reset();
        if (fd_ >= 0)
            close(fd_);
    }
    TickAlarm(const TickAlarm&) = delete;
    TickAlarm& operator=(const TickAlarm&) = delete;

private:
    int fd_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer fallback_;
};

// Only wakes whichever loop waits. Qt deletes it once delivered, so one waits in the queue as
// long as the flag is set.
class WakeUp : public QEvent {
public:
    WakeUp() : QEvent(QEvent::User) { wakeUpPosted = true; }
    ~WakeUp() override { wakeUpPosted = false; }
};

} // namespace

void PostQuitMessage(int exitCode)
{
    quitPending = true;
    quitCode = exitCode;
    // The loop takes the request itself, so the request stays in the queue for every pause
    // until the main loop reads it; each pause that puts it back needs no wake-up of its own
    // while one waits.
    if (!wakeUpPosted)
        QCoreApplication::postEvent(QCoreApplication::instance(), new WakeUp);
}

void EndProgram(int exitCode)
{
    programEnding = true;
    PostQuitMessage(exitCode);
    QCoreApplication::exit(exitCode);
}

bool ProgramEnding()
{
    return programEnding;
}

bool PeekMessage(TMsg& message)
{
    message = TMsg{};
    if (quitPending) {
        quitPending = false;
        message.quit = true;
        message.exitCode = quitCode;
    }
    return true;
}

bool GetMessage(TMsg& message)
{
    PeekMessage(message);
    return !message.quit;
}

void TranslateMessage(const TMsg&) {}

void DispatchMessage(const TMsg& message, uint32_t waitMs)
{
    if (message.quit)
        return;
    if (waitMs == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    if (waitMs == WaitForever) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return;
    }
    const TickAlarm alarm(monotonicMilliseconds() + waitMs);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void ShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                    BoxIcon icon, const std::function<void()>& onDismissed)
{
    // Gone as the call returns, dismissed or not: a box whose loop the program's end has ended
    // is not left behind for Qt to delete while it goes down.
    const auto box = std::make_unique<QMessageBox>(
        icon == BoxIcon::Error ? QMessageBox::Critical : QMessageBox::NoIcon,
        QString::fromStdString(caption.empty() ? DefaultBoxTitle : caption),
        QString::fromStdString(text), QMessageBox::Ok, owner);
    // Texts hold what the user typed; markup in them must show as typed.
    box->setTextFormat(Qt::PlainText);
    if (onDismissed)
        QObject::connect(box.get(), &QMessageBox::finished, box.get(),
                         [onDismissed] { onDismissed(); });
    if (owner != nullptr) {
        box->exec();
        return;
    }
    // Without an owner nothing is blocked: the box has a loop of its own and every window
    // goes on taking input, including clicks that open further boxes.
    box->setWindowModality(Qt::NonModal);
    QEventLoop loop;
    QObject::connect(box.get(), &QMessageBox::finished, &loop, &QEventLoop::quit);
    box->show();
    loop.exec();
}

uint32_t GetTickCount()
{
    return tickSource != nullptr ? tickSource() : static_cast<uint32_t>(monotonicMilliseconds());
}

void SetTickCountSource(uint32_t (*source)())
{
    tickSource = source;
}
