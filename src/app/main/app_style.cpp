/*
 * Gives the whole application one look: Qt's Fusion style, a fixed palette and a short style
 * sheet. It is meant to be called with the application object; the palette sets normal and
 * disabled colours, and the sheet adds what the palette cannot reach, such as the menu bar's own
 * background.
 */
#include "app/main/app_style.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace vm {

// The palette starts from Qt's defaults, so roles not set here keep Fusion's values.
void ApplyProgramStyle(QApplication& app) {
  app.setStyle(QStyleFactory::create("Fusion"));
  QPalette pal;
  pal.setColor(QPalette::Window, QColor(236, 238, 243));
  pal.setColor(QPalette::WindowText, QColor(30, 34, 48));
  pal.setColor(QPalette::Base, QColor(255, 255, 255));
  pal.setColor(QPalette::AlternateBase, QColor(244, 246, 250));
  pal.setColor(QPalette::Button, QColor(225, 229, 238));
  pal.setColor(QPalette::ButtonText, QColor(30, 34, 48));
  pal.setColor(QPalette::Highlight, QColor(96, 120, 190));
  pal.setColor(QPalette::HighlightedText, QColor(248, 248, 248));
  pal.setColor(QPalette::Link, QColor(115, 137, 202));
  pal.setColor(QPalette::ToolTipBase, QColor(255, 255, 240));
  // Disabled window, button and input texts share one grey so disabled controls read alike
  // everywhere.
  pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(150, 152, 160));
  pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(150, 152, 160));
  pal.setColor(QPalette::Disabled, QPalette::Text, QColor(150, 152, 160));
  app.setPalette(pal);
  // The sheet's highlight colour repeats the palette's Highlight so menus and tree selections
  // match.
  app.setStyleSheet(
      "QMenuBar { background: rgb(44, 52, 78); color: rgb(248, 248, 248); }"
      "QMenuBar::item:selected { background: rgb(96, 120, 190); }"
      "QGroupBox { font-weight: bold; }"
      "QTreeView { selection-background-color: rgb(96, 120, 190); }");
}

}  // namespace vm
