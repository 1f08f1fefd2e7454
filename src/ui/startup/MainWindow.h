#pragma once
// The main window: frameless (the shell's top bar draws the window buttons and moves it), titled
// "Kelvarin", at least 720 by 480, opened at the bounds it had when the user left it, and bearing the
// icon of the accent preset. Its content is the shell's root view, the module's component AppView
// (the shell's views and the dialog layer, drawn from the AppShell made before the window); the
// window's thin edges resize it.
//
// The bounds are kept in the store's key/value row "window" (app/WindowBounds.h): a maximized or
// full-screen window is saved with the rectangle it returns to, which the window keeps track of.
//
// Thread safety: UI thread only.

#include "app/WindowBounds.h"
#include "core/Result.h"

#include <QQuickWindow>
#include <QString>

#include <cstdint>
#include <memory>
#include <string_view>

class QQmlEngine;

namespace kelvarin {
class Store;
}

namespace kelvarin::ui {

// The component of the module that draws the window's content.
inline constexpr const char* kRootViewComponent = "AppView";

// The first bounds of the main window: the record of the store's row "window" checked against the
// connected screens.
app::WindowBounds restore_window_geometry(Store& store);

// Stores the window's bounds (its restore rectangle and whether it is maximized) in the row "window".
void save_window_geometry(Store& store, QWindow* window);

// Opens the main window from the engine's module at the bounds; the caller owns it. Fails with the
// toolkit's message when the window cannot be made.
Result<std::unique_ptr<QQuickWindow>> open_main_window(QQmlEngine& engine, const app::WindowBounds& bounds);

// Gives the window the icon of the accent preset 0xRRGGBB; any other colour gives the program's own
// icon.
void set_window_icon_for_accent(QWindow* window, uint32_t rgb);

// Brings the window forward for a handed-off link: a minimised window is restored, then raised and
// activated.
void restore_and_focus_window(QWindow* window);

// Whether this is the picture-in-picture window (its owner marks it with the property
// "pictureInPicture" set to true); start-up treats it apart from the main window.
bool is_picture_in_picture(const QWindow* window);

}  // namespace kelvarin::ui
