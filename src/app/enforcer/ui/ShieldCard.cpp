/*
 * Builds and paints one shield card from content fixed at construction. Afterwards only two things
 * change: setUptime() rewrites the countdown line, and takeIcon() adds a missing icon. The card
 * runs no timer, so its owner must keep calling setUptime(). The icon badge sits outside the
 * layout and follows the hourglass through an event filter, while AppIcons decides when it becomes
 * visible. Painting puts a cached, tinted shadow under the translucent ground and border, and the
 * child widgets draw on top.
 */
#include "app/enforcer/ui/ShieldCard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

#include "ui/AppIcons.h"
#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/EmberGlass.h"
#include "ui/Eyebrow.h"
#include "ui/HourglassColors.h"
#include "ui/LivingHourglass.h"
#include "ui/Symbols.h"

namespace kestrova::app {

namespace {

constexpr int padding = 16;
constexpr int rowSpacing = 14;
constexpr double cornerRadius = 20;
constexpr QSize glassSize{40, 53};
constexpr int iconSize = 18;
constexpr QPoint iconOffset{6, 2};
constexpr int closeSize = 22;

QString qstring(const std::string& text) {
    return QString::fromStdString(text);
}

// The label belongs to `parent`. Word wrap makes its height depend on its width, which is why
// ShieldPanel sizes the window through heightForWidth().
QLabel* textLabel(const QString& text, const EmberFont::TextStyle& style, const QColor& color,
                  QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);  // names and hosts are never markup
    label->setWordWrap(true);
    label->setFont(EmberFont::font(style));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

// An application icon by theme name or by file, read by AppIcons: shown once it has
// landed, never when it cannot be read.
class IconBadge : public QWidget {
public:
    // Subscribes before the first lookup and then looks up at once, so an icon that is already
    // read shows immediately and a later one arrives through the signal. Passing `this` as context
    // ends the connection with the badge.
    IconBadge(QString name, QWidget* parent) : QWidget(parent), name_(std::move(name)) {
        setFixedSize(iconSize, iconSize);
        setAttribute(Qt::WA_TranslucentBackground);
        // The badge overlaps the hourglass, so mouse events pass through to whatever lies beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(&AppIcons::instance(), &AppIcons::landed, this, [this] { follow(); });
        follow();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Stretched to the square, as the icon is drawn resizable.
        painter.drawImage(QRectF(rect()), image_);
    }

private:
    // Runs on every landed signal, whichever icon it was for, and simply asks again for its own
    // name. The explicit setVisible(true) also matters for a badge made after the card is on
    // screen, because Qt keeps such late children hidden until they are shown.
    void follow() {
        const AppIcons::Icon icon = AppIcons::instance().find(name_);
        image_ = icon.image;
        setVisible(icon.state == AppIcons::Icon::State::ready);
        update();
    }

    QString name_;
    QImage image_;
};

class CloseButton : public QAbstractButton {
public:
    explicit CloseButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(closeSize, closeSize);
        setFocusPolicy(Qt::NoFocus);  // the panel never takes the keyboard
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QCoreApplication::translate("ShieldCard", "Close"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The symbol at the size of 10-point text, centred in the clickable square.
        const QRectF glyph(QPointF(6, 6), QSizeF(10, 10));
        Symbols::paint(painter, glyph, "xmark", Ember::faint(), Symbols::Weight::bold);
    }
};

}  // namespace

// The countdown needs both a grace of at least `countdownFrom` and a `quitAt`; otherwise
// countdown_ stays null and setUptime() does nothing. `onDismiss` may be empty, and the card does
// not hide itself when the button is clicked.
ShieldCard::ShieldCard(const ShieldCardContent& content, std::optional<double> quitAt,
                       double uptime, std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), content_(content), quitAt_(quitAt) {
    setAttribute(Qt::WA_TranslucentBackground);
    setPalette(Ember::darkPalette());
    setFixedWidth(panelWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    auto* row = new QHBoxLayout(this);
    // The shadow's margin is added to the padding, so the contents start 24 + 16 = 40 px from the
    // widget's edge, which is 16 px inside the visible card.
    row->setContentsMargins(QMargins(shadowMargin + padding, shadowMargin + padding,
                                     shadowMargin + padding, shadowMargin + padding));
    row->setSpacing(rowSpacing);

    hourglass_ = new LivingHourglass(content.glass, this);
    hourglass_->setFixedSize(glassSize);
    hourglass_->setFocusPolicy(Qt::NoFocus);
    if (content.glass.glow) {
        auto* glow = new QGraphicsDropShadowEffect(hourglass_);
        QColor color = HourglassColors::glow(*content.glass.glow);
        color.setAlphaF(0.4f);
        glow->setColor(color);
        glow->setBlurRadius(12);
        // With no offset the drop shadow spreads evenly and reads as a halo. setGraphicsEffect()
        // hands the effect to the hourglass.
        glow->setOffset(0, 0);
        hourglass_->setGraphicsEffect(glow);
    }
    row->addWidget(hourglass_, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(new Eyebrow(QStringLiteral("Kestrova"), Ember::amber(), 10, this));
    title_ = textLabel(qstring(content.title),
                       EmberFont::TextStyle{"BricolageGrotesque24pt-SemiBold", 17, -0.17, false},
                       Ember::cream(), this);
    column->addWidget(title_);
    subtitle_ = textLabel(qstring(content.subtitle), EmberFont::plain("Onest-Regular", 12.5),
                          Ember::muted(), this);
    column->addWidget(subtitle_);
    if (showsCountdown(content.grace) && quitAt) {
        column->addSpacing(2);
        countdown_ = textLabel(QString(), EmberFont::plain("Onest-Regular", 12), Ember::amber(), this);
        // The text changes each second, so it stays on one line and cannot alter the height the
        // window was fixed to.
        countdown_->setWordWrap(false);
        column->addWidget(countdown_);
    }
    column->addStretch(0);
    row->addLayout(column, 1);

    row->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));

    close_ = new CloseButton(this);
    connect(close_, &QAbstractButton::clicked, this, [onDismiss = std::move(onDismiss)] {
        if (onDismiss)
            onDismiss();
    });
    row->addWidget(close_, 0, Qt::AlignTop);

    if (content.icon && !content.icon->empty()) {
        // The badge is a child of the card, not of the hourglass, because it hangs past the
        // hourglass's edge and Qt clips children to their parent. It has no position yet; the
        // filter places it when the layout moves or resizes the hourglass.
        icon_ = new IconBadge(qstring(*content.icon), this);
        hourglass_->installEventFilter(this);
    }
    // The countdown label was created empty, so this gives it its first text before the card is
    // measured or shown.
    setUptime(uptime);
}

bool ShieldCard::showsCountdown(std::optional<double> grace) {
    return grace && *grace >= countdownFrom;
}

QString ShieldCard::countdownText(double secondsLeft) {
    // Rounding up keeps the last second visible until it is over: 44.2 s left gives 45 and "0:45",
    // 125 s gives "2:05". A moment already past is clamped to "0:00".
    const auto seconds = static_cast<long long>(std::ceil(std::max(0.0, secondsLeft)));
    const QString clock =
        QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QCoreApplication::translate("ShieldCard", "Quitting in %1 \u2014 save your work")
        .arg(clock);
}

// Only the first icon counts; a later call, or an empty name, changes nothing.
void ShieldCard::takeIcon(const std::string& icon) {
    if (icon_ || icon.empty())
        return;
    content_.icon = icon;
    icon_ = new IconBadge(qstring(icon), this);
    hourglass_->installEventFilter(this);
    // The hourglass may already be laid out, in which case no move or resize would come to trigger
    // the filter, so the badge is placed here directly.
    placeIcon();
}

void ShieldCard::setUptime(double uptime) {
    if (countdown_ && quitAt_)
        countdown_->setText(countdownText(*quitAt_ - uptime));
}

QRect ShieldCard::iconGeometry() const {
    // isHidden() reflects the badge's own state even while the card is not yet on screen, where
    // isVisible() would be false for a ready icon too.
    return icon_ && !icon_->isHidden() ? icon_->geometry() : QRect();
}

QRectF ShieldCard::cardRect() const {
    return QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
}

// Only observes: the event goes on to the base class, so the hourglass still receives its moves
// and resizes.
bool ShieldCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == hourglass_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeIcon();
    return QWidget::eventFilter(watched, event);
}

void ShieldCard::placeIcon() {
    if (!icon_)
        return;
    // Over the hourglass's bottom trailing corner, nudged out of it.
    const QRect glass = hourglass_->geometry();
    // QRect::right() and bottom() name the last pixel inside, hence the + 1. For a 40 by 53
    // hourglass at (40, 40) the badge lands at x = 80 - 18 + 6 = 68 and y = 93 - 18 + 2 = 77.
    icon_->move(glass.right() + 1 - iconSize + iconOffset.x(),
                glass.bottom() + 1 - iconSize + iconOffset.y());
    icon_->raise();
}

// Redrawn only when the pixel size or the screen's ratio changes, as when the card moves to a
// screen with another scale. At ratio 1.5 the 468 px width becomes 702 pixels.
const QImage& ShieldCard::shadow() {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (shadow_.size() == pixels && shadow_.devicePixelRatio() == ratio)
        return shadow_;
    // The kit's soft shadow is black; tint it ember by keeping only its alpha.
    shadow_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    // Must be set before the painter opens, so that cardRect() and the shadow's measures can stay
    // in logical units.
    shadow_.setDevicePixelRatio(ratio);
    shadow_.fill(Qt::transparent);
    QPainter painter(&shadow_);
    QPainterPath shape;
    shape.addRoundedRect(cardRect(), cornerRadius, cornerRadius);
    EmberGlassStyle::paintShadow(painter, shape, EmberGlassStyle::Shadow{1.0, 30, 0, 8});
    // SourceIn replaces the colour and multiplies the tint's alpha by the alpha already drawn, so
    // the black shadow's shape survives at a quarter of its strength.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    QColor tint = Ember::ember();
    tint.setAlphaF(0.25f);
    painter.fillRect(QRectF(rect()), tint);
    return shadow_;
}

void ShieldCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(QPointF(0, 0), shadow());

    const QRectF card = cardRect();
    QPainterPath shape;
    shape.addRoundedRect(card, cornerRadius, cornerRadius);
    QColor ground = Ember::ground();
    ground.setAlphaF(0.96f);
    painter.fillPath(shape, ground);
    // The border lies inside the card's edge.
    painter.setPen(QPen(Ember::cardBorder(), 1));
    painter.setBrush(Qt::NoBrush);
    // A 1 px pen straddles its path, so insetting by half a pixel puts the stroke's outer side
    // exactly on the card's edge; the radius shrinks by the same half to keep the corners
    // concentric.
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5,
                            cornerRadius - 0.5);
}

}  // namespace kestrova::app
