#include "forms.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include "system_services.h"

namespace {

// X11 takes the window's icon from the window, not from the desktop entry: the sizes that a task
// bar and a window switcher use, each once, smallest first, from the first icon folder that has
// it. Not through the theme's lookup: hicolor lets 22 pixels stand for 24 (its threshold of 2),
// and which of the two it takes follows the order of the folders in the icon cache that
// Debian's trigger writes, so an installed package would miss 24.
QIcon windowIcon(const QString& id)
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString file = QStringLiteral("/hicolor/%1x%1/apps/%2.png").arg(size).arg(id);
        for (const QString& folder : QIcon::themeSearchPaths()) {
            if (QFileInfo::exists(folder + file)) {
                icon.addFile(folder + file, QSize(size, size));
                break;
            }
        }
    }
    return icon;
}

// The frame of a standard window of the design: 8 pixels of border on each side, 26 of
// caption above.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 34;

// The controls whose Qt parent is `parent`, in creation order.
std::vector<TControl*> controlsOf(QWidget* parent)
{
    std::vector<TControl*> controls;
    for (QObject* child : parent->children()) {
        if (auto* widget = qobject_cast<QWidget*>(child); widget != nullptr)
            if (TControl* control = ControlOf(widget); control != nullptr)
                controls.push_back(control);
    }
    return controls;
}

void collectTabStops(QWidget* parent, std::vector<QWidget*>& stops)
{
    std::vector<TControl*> controls = controlsOf(parent);
    std::stable_sort(controls.begin(), controls.end(),
                     [](TControl* a, TControl* b) { return a->TabOrder < b->TabOrder; });
    for (TControl* control : controls) {
        if (control->TabStop())
            stops.push_back(control->Widget());
        collectTabStops(control->Widget(), stops);
    }
}

} // namespace

TApplication* Application = nullptr;

TForm::TForm()
    : TWidgetControl(nullptr), horizontal_(new QScrollBar(Qt::Horizontal, this)),
      vertical_(new QScrollBar(Qt::Vertical, this))
{
    for (QScrollBar* bar : {horizontal_, vertical_}) {
        bar->hide();
        bar->setFocusPolicy(Qt::NoFocus);
        connect(bar, &QScrollBar::valueChanged, this, &TForm::scrollControls);
    }
}

void TForm::SetOuterBounds(int left, int top, int width, int height)
{
    outerSize_ = QSize(width, height);
    move(left, top);
    resize(width - kFrameWidth, height - kFrameHeight);
}

void TForm::SetColor(const TColor& color)
{
    setAutoFillBackground(true);
    TControl::SetColor(color);
}

void TForm::ApplyTabOrder()
{
    std::vector<QWidget*> stops;
    collectTabStops(this, stops);
    for (size_t i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1], stops[i]);
    if (!stops.empty())
        stops.front()->setFocus();
}

void TForm::closeEvent(QCloseEvent* event)
{
    if (Application != nullptr && Application->MainForm == this) {
        // The main form stays as it is until the message loop reads the request.
        event->ignore();
        PostQuitMessage(0);
        return;
    }
    QWidget::closeEvent(event);
}

void TForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The platform reports the frame only once the window is mapped.
    QTimer::singleShot(0, this, &TForm::fitFrame);
}

void TForm::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // A window manager that reparents the window reports its frame with a move.
    fitFrame();
}

void TForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateScrollBars();
}

void TForm::updateScrollBars()
{
    QRect reach;
    for (TControl* control : controlsOf(this))
        reach |= control->Widget()->geometry().translated(scrolled_);
    const int thickness = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    bool across = reach.right() >= width();
    const bool down = reach.bottom() >= height() - (across ? thickness : 0);
    across = reach.right() >= width() - (down ? thickness : 0);
    const QSize view(width() - (down ? thickness : 0), height() - (across ? thickness : 0));

    horizontal_->setVisible(across);
    horizontal_->setGeometry(0, view.height(), view.width(), thickness);
    horizontal_->setRange(0, across ? reach.right() + 1 - view.width() : 0);
    horizontal_->setPageStep(view.width());
    vertical_->setVisible(down);
    vertical_->setGeometry(view.width(), 0, thickness, view.height());
    vertical_->setRange(0, down ? reach.bottom() + 1 - view.height() : 0);
    vertical_->setPageStep(view.height());
    horizontal_->raise();
    vertical_->raise();
    scrollControls();
}

void TForm::scrollControls()
{
    const QPoint wanted(horizontal_->value(), vertical_->value());
    const QPoint by = scrolled_ - wanted;
    if (by.isNull())
        return;
    for (TControl* control : controlsOf(this))
        control->Widget()->move(control->Widget()->pos() + by);
    scrolled_ = wanted;
}

void TForm::fitFrame()
{
    const QSize frame = frameGeometry().size() - size();
    if (frameFitted_ || !outerSize_.isValid() || frame.isNull())
        return;
    // Once only: later the user may resize the window as they like.
    frameFitted_ = true;
    resize(outerSize_ - frame);
}

TApplication::TApplication()
{
    Application = this;
}

TApplication::~TApplication()
{
    destroyForms();
    if (Application == this)
        Application = nullptr;
}

void TApplication::destroyForms()
{
    // Newest first, the main form last.
    while (!forms_.empty()) {
        forms_.back().form.reset();
        forms_.back().forget();
        forms_.pop_back();
    }
    MainForm = nullptr;
}

void TApplication::Initialize(const char* programName, const char* desktopId)
{
    // Qt sees no command line: its options would change the program (-stylesheet reads a file,
    // -reverse mirrors the window).
    programName_ = programName;
    argv_[0] = programName_.data();
    qt_ = std::make_unique<QApplication>(argc_, argv_);
    if (desktopId != nullptr) {
        QGuiApplication::setDesktopFileName(QString::fromUtf8(desktopId));
        QGuiApplication::setWindowIcon(windowIcon(QString::fromUtf8(desktopId)));
    }
    // Linux has no MS Sans Serif; Liberation Sans keeps the widths of the fonts that Windows
    // puts in its place, so texts fit the controls they were laid out for.
    QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "Arimo", "Arial"});
}

void TApplication::Run()
{
    if (MainForm == nullptr)
        return;
    MainForm->show();
    // Our own loop, not Qt's: Qt's would end on its own when the last window closes, and
    // QCoreApplication::exit would end every nested loop, pauses and boxes alike.
    TMsg message;
    while (GetMessage(message)) {
        TranslateMessage(message);
        DispatchMessage(message, WaitForever);
    }
    ExitCode = message.exitCode;
    destroyForms();
}

std::string ApplicationTitleFor(const std::string& path)
{
    std::string name = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
    name = name.substr(0, name.find('.'));
    std::transform(name.begin() + std::min<size_t>(1, name.size()), name.end(), name.begin() +
                   std::min<size_t>(1, name.size()),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

std::string TApplication::Title() const
{
    return ApplicationTitleFor(QCoreApplication::applicationFilePath().toStdString());
}

void TApplication::ShowException(const Exception& error)
{
    std::string message = error.what();
    if (message.empty() || message.back() != '.')
        message += '.';
    ShowMessageBox(MainForm, message, Title(), BoxIcon::Error);
}

void RunCommand(const TNotifyEvent& handler, TObject* sender)
{
    if (!handler || ProgramEnding())
        return;
    try {
        handler(sender);
    } catch (const EAbort&) {
    } catch (const Exception& error) {
        Application->ShowException(error);
    }
}
