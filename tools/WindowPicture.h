#pragma once
// A picture of a window as drawn, with its frame where a window manager draws one.

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

inline QPixmap WindowPicture(QWidget& window) {
  const QRect frame = window.frameGeometry();
  QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  // Without a window manager (or off screen) the window itself.
  if (shot.isNull() || frame.size() == window.size()) shot = window.grab();
  return shot;
}
