#include "system_services.h"

#include <time.h>

#include <chrono>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

namespace {

bool quitPending = false;
int quitCode = 0;
uint32_t (*tickSource)() = nullptr;

uint32_t monotonicMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    return static_cast<uint32_t>(ms);
}

} // namespace

void PostQuitMessage(int exitCode)
{
    quitPending = true;
    quitCode = exitCode;
    // Only wakes whichever loop waits; the loop takes the request itself, so the request stays
    // in the queue for every pause until the main loop reads it.
    QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::User));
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
    // Its timeout only ends the wait. Qt's default coarse timers may fire 5 % late.
    QTimer deadline;
    if (waitMs != WaitForever) {
        deadline.setTimerType(Qt::PreciseTimer);
        deadline.setSingleShot(true);
        deadline.start(std::chrono::milliseconds(waitMs));
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void ShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                    BoxIcon icon, const std::function<void()>& onDismissed)
{
    auto* box = new QMessageBox(icon == BoxIcon::Error ? QMessageBox::Critical : QMessageBox::NoIcon,
                                QString::fromStdString(caption.empty() ? DefaultBoxTitle : caption),
                                QString::fromStdString(text), QMessageBox::Ok, owner);
    // Texts hold what the user typed; markup in them must show as typed.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (onDismissed)
        QObject::connect(box, &QMessageBox::finished, box, [onDismissed] { onDismissed(); });
    if (owner != nullptr) {
        box->exec();
        return;
    }
    // Without an owner nothing is blocked: the box has a loop of its own and every window
    // goes on taking input, including clicks that open further boxes.
    box->setWindowModality(Qt::NonModal);
    QEventLoop loop;
    QObject::connect(box, &QMessageBox::finished, &loop, &QEventLoop::quit);
    box->show();
    loop.exec();
}

uint32_t GetTickCount()
{
    return tickSource != nullptr ? tickSource() : monotonicMilliseconds();
}

void SetTickCountSource(uint32_t (*source)())
{
    tickSource = source;
}
