#pragma once
// TMainLayout: places the main window's controls for the size of its client area. The list
// takes the extra width and height; the left column (the preview) takes a share of the
// width and grows at the preview's aspect while it still fits beside the list.
#include <QObject>
#include <QRect>
#include <QSize>
#include <functional>
#include <vector>

class QWidget;

namespace vm {

class TMainLayout : public QObject {
  Q_OBJECT
 public:
  // What one side of a control moves by when the client area grows.
  enum TShift { None, Column, Width, Rest, Height, Preview };  // Rest: Width − Column
  struct TGrowth {
    int Column = 0;   // extra width of the left column
    int Width = 0;    // extra width of the client area
    int Height = 0;   // extra height of the client area
    int Preview = 0;  // extra height of the preview at its aspect
  };

  // base: the client's size the controls were placed for (its minimum); preview: the
  // preview's size there, whose aspect is kept.
  TMainLayout(QWidget* client, QSize base, QSize preview);
  static TGrowth GrowthFor(QSize base, QSize preview, QSize size);

  // The control's geometry now is its place at the base size; x, y, width and height then
  // move by the named growth.
  void Add(QWidget* widget, TShift x, TShift y, TShift width, TShift height);
  void Place(QSize size);
  // Runs after every placement, for what is drawn to the size.
  std::function<void(const TGrowth&)> AfterPlace;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TRule {
    QWidget* widget;
    QRect base;
    TShift x, y, width, height;
  };
  QWidget* client_;
  QSize base_;
  QSize preview_;
  std::vector<TRule> rules_;
};

}  // namespace vm
