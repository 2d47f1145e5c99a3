/*
 * Builds and places the tool windows: a ToolWindow deletes itself on close, takes caption buttons
 * as a Qt::Dialog and is placed on its first show. place_on_owner_screen sizes the window, allows
 * for its frame with frame_allowance and gets the corner from opening_position, which keeps the
 * frame inside the screen's available area.
 */
#include "tunewright/widgets/tool_window.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QScreen>
#include <algorithm>

#include "tunewright/widgets/control_id.h"
#include "tunewright/widgets/key_proof_dialog.h"
#include "tunewright/widgets/window_buttons.h"

namespace tunewright {

ToolWindow::ToolWindow(QWidget* parent, DialogKeys keys) : QDialog(parent), keys_(keys) {
  setAttribute(Qt::WA_DeleteOnClose);
  show_caption_buttons(*this, Qt::Dialog);
}

void ToolWindow::setVisible(bool visible) {
  // Placed only once: later shows keep wherever the window was moved.
  if (visible && !placed_) {
    placed_ = true;
    place_on_owner_screen(*this);
  }
  QDialog::setVisible(visible);
}

void ToolWindow::keyPressEvent(QKeyEvent* event) {
  // With keep_open, Enter and Escape are swallowed; with standard they go to QDialog, where Escape
  // closes the window.
  if (keys_ == DialogKeys::keep_open && keep_open_on_dialog_key(event)) return;
  QDialog::keyPressEvent(event);
}

// Before this runs, every lookup returns null.
void ToolWindow::index_controls() { controls_ = numbered_controls(this); }

QWidget* ToolWindow::control_widget(int id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

void bring_forward(QWidget& window) {
  if (window.isMinimized()) window.showNormal();
  window.raise();
  window.activateWindow();
}

namespace {

// The frame's start on one axis: centred, then inside [first, first + room).
int inside(int centred, int length, int first, int room) {
  // E.g. centred 900, length 400, first 0, room 1000 gives min(900, 600) = 600; with length 1200
  // the min is -200, and max gives 0, the top-left.
  return std::max(first, std::min(centred, first + room - length));
}

}  // namespace

QPoint opening_position(QSize size, QMargins frame, QRect owner_frame, QRect available) {
  const QSize outer = size.grownBy(frame);
  const QPoint centred = owner_frame.center() - QPoint(outer.width() / 2, outer.height() / 2);
  return {inside(centred.x(), outer.width(), available.left(), available.width()),
          inside(centred.y(), outer.height(), available.top(), available.height())};
}

QMargins frame_allowance(const QWidget* owner) {
  QMargins allowance(kReservedBorder, kReservedTitleBar, kReservedBorder, kReservedBorder);
  // A hidden owner's frame may not be known yet, so only the reserved margins count.
  if (owner == nullptr || !owner->isVisible()) return allowance;
  const QRect frame = owner->frameGeometry();
  const QRect inner = owner->geometry();
  return {std::max(allowance.left(), inner.left() - frame.left()), std::max(allowance.top(), inner.top() - frame.top()),
          std::max(allowance.right(), frame.right() - inner.right()),
          std::max(allowance.bottom(), frame.bottom() - inner.bottom())};
}

void place_on_owner_screen(QWidget& window) {
  const QWidget* owner = window.parentWidget() != nullptr ? window.parentWidget()->window() : nullptr;
  QScreen* screen = owner != nullptr ? owner->screen() : window.screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  // The size the first show gives it. Until a window is first shown, a text
  // or value set in it leaves the size its layouts knew before.
  if (!window.testAttribute(Qt::WA_Resized)) {
    for (QLayout* layout : window.findChildren<QLayout*>()) layout->invalidate();
    window.adjustSize();
  }
  const QRect available = screen->availableGeometry();
  // A hidden or minimised owner gives no frame to centre on, so the window centres on the screen's
  // available area.
  const bool over_owner = owner != nullptr && owner->isVisible() && !owner->isMinimized();
  window.move(opening_position(window.size(), frame_allowance(owner), over_owner ? owner->frameGeometry() : available,
                               available));
}

}  // namespace tunewright
