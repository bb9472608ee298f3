/*
 * Builds the fixed-size About dialog by hand: grey version labels, two underlined link labels for
 * the support address and the home page, and an OK button. The dialog filters its own link labels'
 * events, recolouring them on hover and opening them on a left click through the process-wide
 * shell. It also paints the brand background, the program's name and its sign.
 */
#include "service/about_window.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include "platform/shell.h"
#include "service/brand_art.h"
#include "service/web_links.h"

namespace vm {

const QColor TForm_About::kLinkColor(115, 137, 202);
const QColor TForm_About::kLinkHoverColor(185, 207, 252);

namespace {

QFont AboutFont(bool underline) {
  QFont font = BrandFont(13);
  font.setUnderline(underline);
  return font;
}

}  // namespace

TForm_About::TForm_About(QWidget* parent) : QDialog(parent) {
  setObjectName("Form_About");
  setWindowTitle("About");
  setFixedSize(375, 240);

  const QString grey = QStringLiteral("color: rgb(185, 185, 185); background: transparent;");
  Label4 = new QLabel("Version", this);
  Label4->setObjectName("Label4");
  Label4->setFont(AboutFont(false));
  Label4->setStyleSheet(grey);
  Label4->setGeometry(150, 112, 60, 18);
  ver = new QLabel(kProgramVersion, this);
  ver->setObjectName("ver");
  ver->setFont(AboutFont(false));
  ver->setStyleSheet(grey);
  ver->setGeometry(212, 112, 60, 18);

  Label1 = new QLabel(kSupportEmail, this);
  Label1->setObjectName("Label1");
  Label2 = new QLabel(kHomePage, this);
  Label2->setObjectName("Label2");
  int top = 146;
  // Both links share the same look and are stacked 22 pixels apart, with tops at 146 and 168.
  for (QLabel* link : {Label1, Label2}) {
    link->setFont(AboutFont(true));
    link->setCursor(Qt::PointingHandCursor);
    link->setGeometry(150, top, 210, 18);
    // A QLabel has no click signal, so the dialog watches each link label itself in eventFilter.
    link->installEventFilter(this);
    SetLinkColor(link, kLinkColor);
    top += 22;
  }

  Button_OK = new QPushButton("OK", this);
  Button_OK->setObjectName("Button_OK");
  // Placed 15 pixels from the right and 14 from the bottom of the 375 by 240 dialog: 375 - 95 + 80
  // = 360 and 240 - 40 + 26 = 226.
  Button_OK->setGeometry(375 - 95, 240 - 40, 80, 26);
  Button_OK->setDefault(true);
  connect(Button_OK, &QPushButton::clicked, this, &QDialog::accept);
}

void TForm_About::SetLinkColor(QLabel* label, const QColor& color) {
  // The sheet replaces the label's whole style sheet, so the transparent background is set again
  // with each colour.
  label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
}

bool TForm_About::eventFilter(QObject* watched, QEvent* event) {
  auto* link = qobject_cast<QLabel*>(watched);
  if (link && (link == Label1 || link == Label2)) {
    switch (event->type()) {
      case QEvent::Enter:
        SetLinkColor(link, kLinkHoverColor);
        break;
      case QEvent::Leave:
        SetLinkColor(link, kLinkColor);
        break;
      case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
          if (link == Label1)
            Label1Click();
          else
            Label2Click();
          // A handled left click stops here; other buttons and all other events go on to QDialog's
          // filter.
          return true;
        }
        break;
      default:
        break;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TForm_About::Label1Click() {
  // The support label shows a bare address, so the mailto: scheme is added here; the home page
  // label's text is opened as it stands.
  Shell()->Open("mailto:" + Label1->text().toStdString());
}

void TForm_About::Label2Click() {
  Shell()->Open(Label2->text().toStdString());
}

// The background picture: the program's name on the blue band, its sign below.
void TForm_About::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintBrandBackground(p, rect(), QRect(0, 24, width(), 62));
  p.setFont(BrandFont(34, true));
  p.setPen(QColor(248, 248, 248));
  p.drawText(QRect(0, 24, width(), 62), Qt::AlignCenter, "Vidmoor");
  PaintFilmSign(p, QRectF(30, 108, 96, 70), QColor(96, 120, 190), QColor(24, 28, 44));
}

}  // namespace vm
