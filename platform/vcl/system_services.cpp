#include "system_services.h"

#include <time.h>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>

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

const QEvent::Type QuitRequestEvent = static_cast<QEvent::Type>(QEvent::User + 1);

int QuitRequestEventType()
{
    return QuitRequestEvent;
}

void PostQuitMessage(int exitCode)
{
    quitPending = true;
    quitCode = exitCode;
    // Wakes the loop, which then takes the request.
    QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QuitRequestEvent));
}

bool TakeQuitRequest(int& exitCode)
{
    if (!quitPending)
        return false;
    quitPending = false;
    exitCode = quitCode;
    return true;
}

bool PeekMessage(TMsg& message)
{
    message = TMsg{};
    message.quit = TakeQuitRequest(message.exitCode);
    return true;
}

void TranslateMessage(const TMsg&) {}

void DispatchMessage(const TMsg& message)
{
    if (!message.quit)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void ShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                    BoxIcon icon, const std::function<void()>& onDismissed)
{
    auto* box = new QMessageBox(icon == BoxIcon::Error ? QMessageBox::Critical : QMessageBox::NoIcon,
                                QString::fromStdString(caption.empty() ? DefaultBoxTitle : caption),
                                QString::fromStdString(text), QMessageBox::Ok, owner);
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
