/*
 * Finds another application's window in the AT-SPI tree and works its controls by role and
 * accessible name. The constructor polls for the window and keeps one reference to it, which the
 * destructor drops. The other methods search below that reference afresh on each call, so they are
 * for use once found() holds. Whatever a search returns is a new reference that its caller must
 * release.
 */
#include "accessibility.h"

#include <chrono>
#include <functional>
#include <thread>

#include <atspi/atspi.h>

namespace {

// Takes over `text`: copies it, then frees it with g_free, which accepts null. Null becomes an
// empty string.
std::string stringOf(gchar* text)
{
    std::string result = text != nullptr ? text : "";
    g_free(text);
    return result;
}

std::string nameOf(AtspiAccessible* accessible)
{
    return stringOf(atspi_accessible_get_name(accessible, nullptr));
}

// The first accessible below `root`, depth first, for which `wanted` holds; a new reference,
// or nullptr.
AtspiAccessible* findBelow(AtspiAccessible* root,
                           const std::function<bool(AtspiAccessible*)>& wanted, int depth = 8)
{
    const int children = atspi_accessible_get_child_count(root, nullptr);
    for (int i = 0; i < children; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(root, i, nullptr);
        if (child == nullptr)
            continue;
        if (wanted(child))
            return child;
        // At depth 0 only the direct children are looked at; the default of 8 reaches nine levels
        // below the root.
        AtspiAccessible* below = depth > 0 ? findBelow(child, wanted, depth - 1) : nullptr;
        // Dropped only after the subtree was searched. A match further down carries its own
        // reference, and a matching child was returned above with this one.
        g_object_unref(child);
        if (below != nullptr)
            return below;
    }
    return nullptr;
}

AtspiAccessible* findWindow(const std::string& application, const std::string& title)
{
    // Both searches use depth 0: applications are direct children of the desktop and windows those
    // of the application, so a control deeper down with a similar name is not taken for the
    // window. The application's name must match exactly, the title only in part.
    AtspiAccessible* desktop = atspi_get_desktop(0);
    AtspiAccessible* app = findBelow(
        desktop, [&](AtspiAccessible* a) { return nameOf(a) == application; }, 0);
    g_object_unref(desktop);
    if (app == nullptr)
        return nullptr;
    AtspiAccessible* window = findBelow(
        app, [&](AtspiAccessible* a) { return nameOf(a).find(title) != std::string::npos; }, 0);
    g_object_unref(app);
    return window;
}

AtspiAccessible* withRoleAndName(AtspiAccessible* window, AtspiRole role, const std::string& name)
{
    return findBelow(window, [&](AtspiAccessible* a) {
        return atspi_accessible_get_role(a, nullptr) == role && nameOf(a) == name;
    });
}

} // namespace

AccessibleWindow::AccessibleWindow(const std::string& application, const std::string& title,
                                   int seconds)
{
    atspi_init();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // The search comes before the clock check, so it runs at least once even with `seconds` at 0.
    // On a timeout window_ stays null.
    while ((window_ = findWindow(application, title)) == nullptr &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

AccessibleWindow::~AccessibleWindow()
{
    if (window_ != nullptr)
        g_object_unref(window_);
}

bool AccessibleWindow::press(const std::string& name)
{
    AtspiAccessible* button = withRoleAndName(window_, ATSPI_ROLE_PUSH_BUTTON, name);
    if (button == nullptr)
        return false;
    AtspiAction* action = atspi_accessible_get_action_iface(button);
    bool pressed = false;
    if (action != nullptr) {
        const int actions = atspi_action_get_n_actions(action, nullptr);
        // Stops at the first "Press" action that succeeds. A button that is found but has no such
        // action, or whose action fails, also gives false.
        for (int i = 0; i < actions && !pressed; ++i) {
            if (stringOf(atspi_action_get_action_name(action, i, nullptr)) == "Press")
                pressed = atspi_action_do_action(action, i, nullptr);
        }
        g_object_unref(action);
    }
    g_object_unref(button);
    return pressed;
}

std::string AccessibleWindow::textOf(const std::string& name)
{
    AtspiAccessible* field = withRoleAndName(window_, ATSPI_ROLE_TEXT, name);
    if (field == nullptr)
        return "";
    AtspiText* text = atspi_accessible_get_text_iface(field);
    std::string content;
    if (text != nullptr) {
        // An end offset of -1 reads to the end of the text.
        content = stringOf(atspi_text_get_text(text, 0, -1, nullptr));
        g_object_unref(text);
    }
    g_object_unref(field);
    return content;
}

std::vector<std::string> AccessibleWindow::fieldNames()
{
    std::vector<std::string> names;
    // Every match is collected and turned down, so the search goes through the whole window.
    findBelow(window_, [&names](AtspiAccessible* a) {
        // Names come in depth-first order; a field without a name adds an empty string.
        if (atspi_accessible_get_role(a, nullptr) == ATSPI_ROLE_TEXT)
            names.push_back(nameOf(a));
        return false;
    });
    return names;
}
