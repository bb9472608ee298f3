#pragma once
// PROMenu: the owner-drawn profile menu. Five groups ("Recent", "Common Video", "Phone",
// "Audio", "User Defined"), each profile drawn with its picture, name and description; the
// group and the item chosen last are marked, and the last-used group opens by itself when
// the menu pops up from the profile bar.
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>
#include <QWidget>
#include <QWidgetAction>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/catalogue/category_order.h"
#include "core/catalogue/profile_catalogue.h"
#include "service/setup_ini.h"

namespace vm {

inline constexpr int kMenuGroupCount = kCategoryCount;

// Colours and font of the menu.
inline const QColor kMenuNormalBack(248, 248, 248);
inline const QColor kMenuSelectedBack(199, 211, 216);
inline const QColor kMenuText(40, 61, 81);
inline const QColor kMenuHighlightBack(40, 118, 212);
inline constexpr const char* kMenuFont = "Tahoma";

// One profile item: measures 380 x (17 x (ceil(L / 63) + 1) + 10) and draws itself.
class TProfileMenuItem : public QWidget {
  Q_OBJECT
 public:
  TProfileMenuItem(const TFormat& profile, QPixmap picture, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  // The last chosen profile is drawn in the highlight colours while not under the mouse.
  void SetLastChosen(bool on) { lastChosen_ = on; }
  bool LastChosen() const { return lastChosen_; }
  bool Selected() const { return selected_; }
  // Under the mouse or reached with the arrow keys.
  void SetSelected(bool on);
  // The description's lines at the item's width with the font it is drawn in.
  static QRect DescriptionRect(const std::string& description, int height);

 signals:
  void Clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::string caption_;
  std::string description_;
  QPixmap picture_;
  bool selected_ = false;
  bool lastChosen_ = false;
};

class TProfileMenu;

// Measures and draws PROMenu's group items.
class TProfileMenuStyle : public QProxyStyle {
 public:
  explicit TProfileMenuStyle(TProfileMenu& menu);
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;

 private:
  TProfileMenu& menu_;
};

// Fills and runs PROMenu (the main window's menu). Its owner keeps it; it may go before or
// after the menu.
class TProfileMenu : public QObject {
  Q_OBJECT
 public:
  // `pictures`: the folder with ICON*.png and CATEGORY<n>.png (the program's data/).
  TProfileMenu(QMenu* menu, const TProfileCatalogue& catalogue, const TSetupIni& setup, std::string pictures);
  ~TProfileMenu() override;

  QMenu* Menu() const { return menu_; }
  QMenu* Group(int category) const;
  // Builds the five groups: "H" items from the recent list, "C" items by category.
  void Build();
  // The "Recent" group again, after the recent list changed.
  void RebuildRecent();
  // A "U" item in "User Defined" for a profile the settings window just saved.
  QAction* AddUserProfileItem(int index);
  // "User Defined" again after a save: one "U" item per profile index given, in order
  // (-1 and indices outside the catalogue are skipped).
  void RebuildUserDefined(const std::vector<int>& indices);

  // A press on the profile bar: the group chosen last opens when it is drawn.
  void SetAutoOpen(bool on) { autoOpen_ = on; }
  bool AutoOpen() const { return autoOpen_; }
  // Group item drawing calls this; opens the group when it is the one chosen last.
  void GroupItemDrawn(QAction* groupAction);

  QPixmap CategoryPicture(int category) const;

  // Item height for a description (width 380): the formula's, or more when the font in use
  // needs more lines than its 63 characters a line.
  static QSize ProfileItemSize(const std::string& description);

 signals:
  // PROMENUClick: profile `index`, the item's caption, its group's name and its menu index.
  void ProfileClicked(int index, const QString& caption, const QString& groupName, int menuIndex);

 private:
  QAction* AddProfileItem(QMenu* group, char letter, int index);
  void ItemChosen(QMenu* group, QAction* action);
  void MarkLastChosen(QMenu* group);

  QPointer<QMenu> menu_;
  // Outlives the groups that use it: the menu's own children go before it is deleted.
  std::unique_ptr<TProfileMenuStyle> style_;
  const TProfileCatalogue& catalogue_;
  const TSetupIni& setup_;
  std::string pictures_;
  bool autoOpen_ = false;
  std::vector<QMenu*> groups_;
};

}  // namespace vm
