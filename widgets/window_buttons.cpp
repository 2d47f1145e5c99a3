/*
 * Sets which caption buttons a window gets: show_caption_buttons through Qt's window flags,
 * hide_window_buttons by writing Motif hints straight onto the X11 window over xcb, and only on
 * the xcb platform.
 */
#include "tunewright/widgets/window_buttons.h"

#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QWidget>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace tunewright {

namespace {

// The Motif window-manager hints every X11 window manager reads.
constexpr std::uint32_t kHintsFunctions = 1u << 0;
// Flag bits of the hints' first word: they say which of the functions and decorations words the
// window manager must read.
constexpr std::uint32_t kHintsDecorations = 1u << 1;
constexpr std::uint32_t kFunctionMove = 1u << 2;
constexpr std::uint32_t kDecorBorder = 1u << 1;
constexpr std::uint32_t kDecorTitle = 1u << 3;

xcb_atom_t atom(xcb_connection_t* connection, std::string_view name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data());
  // A null reply means the server failed the request; a reply that xcb allocated is freed with
  // std::free.
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (reply == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t found = reply->atom;
  std::free(reply);
  return found;
}

}  // namespace

void hide_window_buttons(QWidget& window) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
  if (connection == nullptr) return;
  // Creates the native window with Qt's own hints, which are replaced here.
  const auto id = static_cast<xcb_window_t>(window.winId());
  const xcb_atom_t hints_atom = atom(connection, "_MOTIF_WM_HINTS");
  if (hints_atom == XCB_ATOM_NONE) return;
  // flags, functions, decorations, input mode, status
  const std::array<std::uint32_t, 5> hints = {kHintsFunctions | kHintsDecorations, kFunctionMove,
                                              kDecorBorder | kDecorTitle, 0, 0};
  // Replaces the property with five 32-bit words, the property's type being the same atom.
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, hints_atom, hints_atom, 32,
                      static_cast<std::uint32_t>(hints.size()), hints.data());
  // Flushed so that the request reaches the server now rather than when xcb next sends.
  xcb_flush(connection);
}

void show_caption_buttons(QWidget& window, Qt::WindowType kind) {
  // setWindowFlags replaces every flag, kind included, and can hide a shown window, so this call
  // belongs before the first show.
  window.setWindowFlags(kind | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                        Qt::WindowCloseButtonHint);
}

}  // namespace tunewright
