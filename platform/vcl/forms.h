// Forms and the application object: creating the main form, the message loop that runs until
// the quit request, the application's title and its handler for errors of commands.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "controls.h"
#include "sysutils.h"

class QApplication;
class QScrollBar;

class TForm : public TWidgetControl<QWidget> {
public:
    TForm();
    const char* ClassName() const override { return "TForm"; }

    std::string Caption() const { return windowTitle().toStdString(); }
    void SetCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }
    // Places the window with its frame at left, top and makes the frame width x height; where
    // the window manager reports no frame, the client area takes the size that the frame of a
    // standard caption and border leaves of it.
    void SetOuterBounds(int left, int top, int width, int height);
    void SetColor(const TColor& color) override;

    // Links Tab from control to control: each parent's controls by rising TabOrder, into group
    // boxes in their place; the focus starts on the first.
    void ApplyTabOrder();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitFrame();
    // Shows a scroll bar for each direction in which the controls reach beyond the window.
    void updateScrollBars();
    // Moves the controls to the scroll bars' positions.
    void scrollControls();

    QSize outerSize_;
    bool frameFitted_ = false;
    QScrollBar* horizontal_; // owned by the form, like the controls
    QScrollBar* vertical_;
    QPoint scrolled_;        // how far the controls are moved left and up
};

class TApplication {
public:
    TApplication();
    ~TApplication();

    // Creates the window system's application, before any form. The program takes no command
    // line: only its name reaches the window system. `desktopId` names the application's
    // desktop entry and icon, so that the task bar and the dock show the application as
    // installed, not the window's caption.
    void Initialize(const char* programName, const char* desktopId = nullptr);
    // Creates a form, owned by the application; the first one created is the main form.
    // `form` goes back to nullptr once the application has destroyed it.
    template <typename Form>
    void CreateForm(Form*& form)
    {
        form = new Form();
        form->ApplyTabOrder();
        forms_.push_back({std::unique_ptr<TForm>(form), [&form] { form = nullptr; }});
        if (MainForm == nullptr)
            MainForm = form;
    }
    // Shows the main form and handles messages until the quit request; then destroys the
    // forms. The quit request's exit code is left in ExitCode.
    void Run();

    // The program file's name, without folder and without everything from its first "." on,
    // every character after the first in lower case.
    std::string Title() const;
    // The default error handler of commands: a modal box with the message and a full stop,
    // the error icon, OK, and Title as its title.
    void ShowException(const Exception& error);

    TForm* MainForm = nullptr;
    int ExitCode = 0;

private:
    // The command line that Qt keeps a reference to for as long as it runs.
    std::string programName_;
    int argc_ = 1;
    char* argv_[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> qt_;
    // Destroyed before Qt's application, whose widgets they are.
    struct OwnedForm {
        std::unique_ptr<TForm> form;
        std::function<void()> forget;
    };
    std::vector<OwnedForm> forms_;
    void destroyForms();
};

extern TApplication* Application;

// Runs a command; an Exception it raises ends it and is shown by the application's handler.
void RunCommand(const TNotifyEvent& handler, TObject* sender);

// The rule of Title, for any file path.
std::string ApplicationTitleFor(const std::string& path);
