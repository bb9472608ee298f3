/*
 * Builds and runs the owner-drawn profile menu. Build makes one submenu per category, named "R<c>"
 * and carrying c as its action data, then fills group 0 from the setup's recent list and groups 1
 * and up from the catalogue by each format's categoryid. Each profile becomes a QWidgetAction
 * whose TProfileMenuItem widget paints the name, picture and wrapped description; the action's
 * object name is a letter plus the catalogue index, which ItemChosen reads back to emit
 * ProfileClicked. TProfileMenuStyle measures and paints the group rows and calls GroupItemDrawn,
 * which, after SetAutoOpen(true), opens the group named by the setup's last-click root once.
 */
#include "app/profiles/profile_menu.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionMenuItem>
#include <QTimer>

#include "core/catalogue/category_order.h"
#include "core/catalogue/item_texts.h"

namespace vm {

namespace {

// The text is taken by value, so only the copy loses its '&' characters; captions and descriptions
// are drawn and emitted without them.
QString WithoutAmpersands(QString text) {
  return text.remove('&');
}

// The bold variant is also underlined; profile names use it, while descriptions and group captions
// use the plain one.
QFont MenuFont(bool bold = false) {
  QFont font(kMenuFont);
  font.setPixelSize(11);
  font.setBold(bold);
  font.setUnderline(bold);
  return font;
}

}  // namespace

// ---- profile items

TProfileMenuItem::TProfileMenuItem(const TFormat& profile, QPixmap picture, QWidget* parent)
    : QWidget(parent),
      caption_(profile.Name),
      description_(profile.Description),
      picture_(std::move(picture)) {
  // Mouse tracking and WA_Hover let enter and leave events drive the selection highlight; the size
  // is fixed once from the description, so the item never resizes afterwards.
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover);
  setFixedSize(sizeHint());
}

QSize TProfileMenuItem::sizeHint() const {
  return TProfileMenu::ProfileItemSize(description_);
}

void TProfileMenuItem::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = rect();
  QColor back = selected_ ? kMenuSelectedBack : kMenuNormalBack;
  QColor ink = kMenuText;
  // The last-chosen highlight gives way to the selected colours while the item is under the mouse
  // or the arrow keys.
  if (lastChosen_ && !selected_) {
    back = kMenuHighlightBack;
    ink = Qt::white;
  }
  p.fillRect(r, back);
  p.setPen(ink);
  p.setFont(MenuFont(true));
  p.drawText(QRect(r.left() + 43, r.top(), r.width() - 48, 17), Qt::AlignLeft | Qt::AlignTop,
             WithoutAmpersands(QString::fromStdString(caption_)));
  // The left 40 pixels always keep the normal background, so the picture is never drawn on a
  // tinted strip.
  p.fillRect(QRect(r.left(), r.top(), 40, r.height()), kMenuNormalBack);
  if (!picture_.isNull()) p.drawPixmap(r.left() + 4, r.top(), picture_);
  p.setFont(MenuFont(false));
  // At width 380 this rectangle is 332 pixels wide, starting at x 43 and y 15, with 15 pixels left
  // below it. DescriptionRect measures with the same width, offsets and font, so the measured
  // height matches the drawn height.
  p.drawText(r.adjusted(43, 15, -5, -15), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
             WithoutAmpersands(QString::fromStdString(description_)));
}

// The height is clamped to at least 1, so a small formula height still gives a valid rectangle.
// boundingRect returns the space that the wrapped text actually needs, which can be taller than
// the rectangle passed in.
QRect TProfileMenuItem::DescriptionRect(const std::string& description, int height) {
  const QFontMetrics metrics(MenuFont(false));
  return metrics.boundingRect(QRect(43, 15, 380 - 48, std::max(height - 30, 1)),
                              Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                              WithoutAmpersands(QString::fromStdString(description)));
}

void TProfileMenuItem::SetSelected(bool on) {
  // An unchanged state returns early, so repeated hover signals cause no repaint.
  if (selected_ == on) return;
  selected_ = on;
  update();
}

void TProfileMenuItem::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  SetSelected(true);
}

void TProfileMenuItem::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  SetSelected(false);
}

void TProfileMenuItem::mouseReleaseEvent(QMouseEvent* event) {
  // A click counts only for the left button released inside the item, so dragging off the item
  // cancels it.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit Clicked();
}

// ---- group items

TProfileMenuStyle::TProfileMenuStyle(TProfileMenu& menu) : menu_(menu) {}

QSize TProfileMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                          const QWidget* widget) const {
  // Only rows painted for PROMenu itself, which are the group entries, are fixed at 130 x 25;
  // every other widget keeps the base style's sizes.
  if (type == CT_MenuItem && widget == menu_.Menu()) return QSize(130, 25);
  return QProxyStyle::sizeFromContents(type, option, size, widget);
}

void TProfileMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const {
  const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  if (element != CE_MenuItem || widget != menu_.Menu() || !item) {
    QProxyStyle::drawControl(element, option, painter, widget);
    return;
  }
  // The option carries only the row's text, so the action is found at the row's centre. Its data
  // is the category set in Build, which picks CATEGORY<n>.png; it falls back to 0 when no action
  // is found.
  QAction* action = menu_.Menu()->actionAt(option->rect.center());
  const int category = action ? action->data().toInt() : 0;
  const bool selected = option->state & State_Selected;
  const QRect r = option->rect;
  painter->save();
  painter->fillRect(r, selected ? kMenuHighlightBack : kMenuNormalBack);
  painter->setFont(MenuFont());
  painter->setPen(selected ? QColor(Qt::white) : kMenuText);
  painter->drawText(QRect(r.left() + 25, r.top() + 6, r.width() - 30, r.height() - 6),
                    Qt::AlignLeft | Qt::AlignTop, WithoutAmpersands(item->text));
  // The left 22 pixels are repainted in the normal background under the category picture drawn at
  // (4, 4).
  painter->fillRect(QRect(r.left(), r.top(), 22, r.height()), kMenuNormalBack);
  painter->drawPixmap(r.left() + 4, r.top() + 4, menu_.CategoryPicture(category));
  // The drop-right sign of a group.
  painter->setPen(Qt::NoPen);
  painter->setBrush(selected ? QColor(Qt::white) : kMenuText);
  const int y = r.center().y();
  // The triangle is 4 pixels wide and 8 tall and points right, its tip 6 pixels in from the row's
  // right edge.
  painter->drawPolygon(
      QPolygon({QPoint(r.right() - 10, y - 4), QPoint(r.right() - 6, y), QPoint(r.right() - 10, y + 4)}));
  painter->restore();
  // Every paint of a group row is reported, and this is how the auto-open finds the last-used
  // group's row once it is laid out.
  if (action) menu_.GroupItemDrawn(action);
}

// ---- the menu

TProfileMenu::TProfileMenu(QMenu* menu, const TProfileCatalogue& catalogue, const TSetupIni& setup,
                           std::string pictures)
    : menu_(menu),
      style_(std::make_unique<TProfileMenuStyle>(*this)),
      catalogue_(catalogue),
      setup_(setup),
      pictures_(std::move(pictures)) {
  menu_->setObjectName("PROMenu");
  // The style compares the painted widget with menu_.Menu(), so it acts only on this same menu.
  menu_->setStyle(style_.get());
}

TProfileMenu::~TProfileMenu() {
  // menu_ is a QPointer, so it is null once the menu has been deleted. The style is removed from
  // the menu before style_ is freed, because members are destroyed only after this body has run.
  if (!menu_) return;  // the menu and its groups went first
  menu_->clear();
  for (QMenu* g : groups_) delete g;
  menu_->setStyle(nullptr);
}

QSize TProfileMenu::ProfileItemSize(const std::string& description) {
  const int height = ProfileMenuItemHeight(description);
  // An empty description skips measuring and keeps the formula's height.
  if (description.empty()) return QSize(380, height);
  // Wider letters than the formula counts on wrap into more lines; none may be cut off.
  const QRect text = TProfileMenuItem::DescriptionRect(description, height);
  // The result is the larger of the formula height and the measured text plus the 30 pixels of
  // margin that paintEvent leaves above and below. For example, a formula height of 61 and a
  // measured height of 45 give max(61, 75) = 75.
  return QSize(380, std::max(height, text.height() + 30));
}

QPixmap TProfileMenu::CategoryPicture(int category) const {
  // pictures_ is joined directly to the name, so it must end with a separator. The file is read on
  // every call, which is every group-row paint, and a missing file gives a null pixmap.
  QPixmap pixmap(QString::fromStdString(pictures_ + "CATEGORY" + std::to_string(category) + ".png"));
  return pixmap;
}

QMenu* TProfileMenu::Group(int category) const {
  // Categories out of range, and any category before Build has run, give nullptr, which the
  // rebuild and add methods check.
  return category >= 0 && category < static_cast<int>(groups_.size())
             ? groups_[static_cast<std::size_t>(category)]
             : nullptr;
}

QAction* TProfileMenu::AddProfileItem(QMenu* group, char letter, int index) {
  // The index is not checked here; every caller either checks IsValidIndex or loops below Count().
  const TFormat& profile = catalogue_.FormatList()[static_cast<std::size_t>(index)];
  QPixmap picture(QString::fromStdString(pictures_ + profile.IconName + ".png"));
  auto* widget = new TProfileMenuItem(profile, picture, group);
  auto* action = new QWidgetAction(group);
  action->setDefaultWidget(widget);
  action->setText(QString::fromStdString(profile.Name));
  // For example, letter 'H' and index 12 give "H12", which ItemChosen turns back into 12 by
  // skipping the first character.
  const QString name = QString(QChar(letter)) + QString::number(index);
  action->setObjectName(name);
  widget->setObjectName(name);
  action->setToolTip(name);
  group->addAction(action);
  // A click and Enter on the item reached with the arrow keys choose it alike.
  connect(widget, &TProfileMenuItem::Clicked, action, &QAction::trigger);
  // The group is captured so that ItemChosen can report the group's name and the item's position
  // within it.
  connect(action, &QAction::triggered, this, [this, group, action] { ItemChosen(group, action); });
  return action;
}

void TProfileMenu::ItemChosen(QMenu* group, QAction* action) {
  // menuIndex is the position within the group, so the third item of "R2" gives 2. Both the top
  // menu and the group are closed before the signal goes out.
  const int menuIndex = static_cast<int>(group->actions().indexOf(action));
  const int profile = action->objectName().mid(1).toInt();
  menu_->close();
  group->close();
  emit ProfileClicked(profile, WithoutAmpersands(action->text()), group->objectName(), menuIndex);
}

void TProfileMenu::MarkLastChosen(QMenu* group) {
  // Each item in the group is set or cleared, so an older mark disappears. SetLastChosen does not
  // repaint, which is enough because this runs on aboutToShow, before the group is painted.
  const QString root = QString::fromStdString(setup_.LastClickRoot());
  const int subitem = setup_.LastClickSubitem();
  const QList<QAction*> actions = group->actions();
  for (int i = 0; i < actions.size(); ++i) {
    auto* wa = qobject_cast<QWidgetAction*>(actions[i]);
    if (auto* item = wa ? qobject_cast<TProfileMenuItem*>(wa->defaultWidget()) : nullptr)
      item->SetLastChosen(group->objectName() == root && i == subitem);
  }
}

void TProfileMenu::Build() {
  // Everything is cleared first, so Build can be called again; groups_ must be refilled before
  // RebuildRecent, which reads group 0 through Group().
  menu_->clear();
  for (QMenu* g : groups_) delete g;
  groups_.clear();
  for (int c = 0; c < kMenuGroupCount; ++c) {
    QMenu* group = menu_->addMenu(CategoryCaption(c));
    const QString name = "R" + QString::number(c);
    group->setObjectName(name);
    group->menuAction()->setObjectName(name);
    group->menuAction()->setToolTip(name);
    group->menuAction()->setData(c);
    // The sheet's background matches kMenuNormalBack, so the space around the item widgets matches
    // the items.
    group->setStyleSheet(QString("QMenu { background: %1; }").arg(kMenuNormalBack.name()));
    // Which item was chosen last is read each time the group opens.
    connect(group, &QMenu::aboutToShow, this, [this, group] { MarkLastChosen(group); });
    // The arrow keys move the highlight as the mouse does.
    connect(group, &QMenu::hovered, this, [group](QAction* hovered) {
      // Exactly the hovered item is selected and all others are cleared; actions that are not
      // profile items are skipped.
      for (QAction* a : group->actions())
        if (auto* wa = qobject_cast<QWidgetAction*>(a))
          if (auto* item = qobject_cast<TProfileMenuItem*>(wa->defaultWidget()))
            item->SetSelected(a == hovered);
    });
    groups_.push_back(group);
  }
  RebuildRecent();
  for (int i = 0; i < catalogue_.Count(); ++i) {
    const int c = catalogue_.FormatList()[static_cast<std::size_t>(i)].categoryid;
    // Group 0 gets only recent items; formats whose categoryid is 0, negative or at least
    // kMenuGroupCount appear in no group.
    if (c >= 1 && c < kMenuGroupCount) AddProfileItem(groups_[static_cast<std::size_t>(c)], 'C', i);
  }
}

void TProfileMenu::RebuildRecent() {
  QMenu* recent = Group(0);
  if (!recent) return;
  // Removed actions go through deleteLater, which defers their deletion to the event loop.
  for (QAction* a : recent->actions()) {
    recent->removeAction(a);
    a->deleteLater();
  }
  // Places run from 1 to kRecentCount; -1 marks an empty slot, invalid indices are skipped, and
  // the remaining entries keep their order.
  for (int place = 1; place <= TSetupIni::kRecentCount; ++place) {
    const int index = setup_.Recent(place);
    if (index != -1 && catalogue_.IsValidIndex(index)) AddProfileItem(recent, 'H', index);
  }
}

QAction* TProfileMenu::AddUserProfileItem(int index) {
  QMenu* user = Group(4);
  // Group 4 is the user-defined group; the method returns nullptr before Build or for an index
  // outside the catalogue.
  if (!user || !catalogue_.IsValidIndex(index)) return nullptr;
  return AddProfileItem(user, 'U', index);
}

void TProfileMenu::RebuildUserDefined(const std::vector<int>& indices) {
  QMenu* user = Group(4);
  if (!user) return;
  for (QAction* a : user->actions()) {
    user->removeAction(a);
    a->deleteLater();
  }
  for (const int index : indices)
    if (index != -1 && catalogue_.IsValidIndex(index)) AddProfileItem(user, 'U', index);
}

void TProfileMenu::GroupItemDrawn(QAction* groupAction) {
  // This runs on every group-row paint but acts at most once per SetAutoOpen(true), because the
  // flag is cleared before scheduling.
  if (!autoOpen_ || groupAction->objectName().toStdString() != setup_.LastClickRoot()) return;
  autoOpen_ = false;
  // Opened once the menu has finished painting, as if the user pointed at it.
  QTimer::singleShot(0, menu_, [menu = menu_, groupAction] {
    if (menu->isVisible()) menu->setActiveAction(groupAction);
  });
}

}  // namespace vm
