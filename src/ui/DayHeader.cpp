/*
 * Draws one weekday's header as a button and offers its two actions, opening the day and adding a
 * window, to pointer, keyboard and assistive technologies. A new header's label becomes the button
 * text, which sizing and painting read back, while its name and hours go to the accessible
 * properties. Hover changes run through one animation that writes the wash opacity used in
 * painting. The accessible object keeps no copy of the day: it reads the widget at each query and
 * calls back into it for each action.
 */
#include "ui/DayHeader.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/FocusRing.h"
#include "ui/ReduceMotion.h"

namespace kestrova {

namespace {

// Speaks the full day name with its hours as the value, and offers adding a window
// beside the press that opens the day.
class DayHeaderAccessible : public QAccessibleWidget {
public:
    explicit DayHeaderAccessible(DayHeader* header)
        : QAccessibleWidget(header, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name:
                return QString::fromStdString(header()->header().name);
            case QAccessible::Value:
                return header()->hours();
            case QAccessible::Help:
            case QAccessible::Description:
                return DayHeader::hint;
            default:
                return QAccessibleWidget::text(t);
        }
    }

    QStringList actionNames() const override { return {pressAction(), DayHeader::addActionName}; }

    void doAction(const QString& name) override {
        if (name == pressAction()) {
            // click() emits clicked, which the constructor ties to onOpen_, so this takes the same
            // path as a pointer press.
            header()->click();
        } else if (name == DayHeader::addActionName) {
            header()->add();
        }
    }

private:
    DayHeader* header() const { return static_cast<DayHeader*>(widget()); }
};

QAccessibleInterface* accessibleFactory(const QString& className, QObject* object) {
    // Qt passes the meta-object's class name, namespace included: renaming either without changing
    // this string would lose this interface.
    if (className == QLatin1String("kestrova::DayHeader") && object && object->isWidgetType()) {
        return new DayHeaderAccessible(static_cast<DayHeader*>(object));
    }
    return nullptr;
}

}  // namespace

DayHeader::DayHeader(int weekday, std::function<void()> onOpen, QWidget* parent)
    : QAbstractButton(parent), weekday_(weekday), onOpen_(std::move(onOpen)) {
    // The factory serves the whole process, so the static's initialiser installs it with the first
    // header built and later ones skip it.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    (void)installed;
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    animation_.setEasingCurve(QEasingCurve::OutCubic);
    animation_.setDuration(hoverMs);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        wash_ = value.toDouble();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onOpen_) {
            onOpen_();
        }
    });
}

void DayHeader::setHeader(const WeekGridLayout::DayHeader& header) {
    if (header == header_) {
        return;
    }
    // Stored before the lines below, because hours() reads header_.
    header_ = header;
    setText(QString::fromStdString(header_.label));
    setAccessibleName(QString::fromStdString(header_.name));
    setAccessibleDescription(hours());
    update();
}

void DayHeader::add() const {
    if (onAdd_) {
        onAdd_();
    }
}

QFont DayHeader::textFont() {
    return EmberFont::font({"Onest-Bold", textSize, tracking, false});
}

QColor DayHeader::textColor() const {
    return header_.isToday ? Ember::amber() : Ember::faint();
}

QSize DayHeader::sizeHint() const {
    const QFontMetricsF metrics(textFont());
    const double height = std::max(WeekGridLayout::headerMinimumHeight, metrics.height());
    // Rounded up so that a fractional advance is not cut: 21.3 becomes 22, and 26 with the 4 spare
    // pixels.
    return {int(std::ceil(metrics.horizontalAdvance(text()))) + 4, int(std::ceil(height))};
}

// No least width, so a narrow grid can squeeze the cell below its text; only the height is held.
QSize DayHeader::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void DayHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF frame(rect());
    if (wash_ > 0) {
        QPainterPath shape;
        shape.addRoundedRect(frame, cornerRadius, cornerRadius);
        painter.fillPath(shape, QColor::fromRgbF(1, 1, 1, float(wash_)));
    }
    painter.setFont(textFont());
    painter.setPen(textColor());
    painter.drawText(frame, Qt::AlignCenter | Qt::TextSingleLine, text());
    if (FocusRing::showsOn(*this)) {
        FocusRing::paint(painter, frame, cornerRadius);
    }
}

void DayHeader::keyPressEvent(QKeyEvent* event) {
    // With no add callback the key is left to the base class instead of being swallowed here.
    if ((event->key() == Qt::Key_Insert || event->key() == Qt::Key_Plus) && canAdd()) {
        // A held key adds one window; its repeats are still accepted, so they go no further.
        if (!event->isAutoRepeat()) {
            add();
        }
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void DayHeader::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    ease();
    QAbstractButton::enterEvent(event);
}

void DayHeader::leaveEvent(QEvent* event) {
    hovering_ = false;
    ease();
    QAbstractButton::leaveEvent(event);
}

// The wash eases out over 0.12 s, at once when motion is reduced.
void DayHeader::ease() {
    // Starting from the wash as now drawn keeps a reversal smooth: a pointer that leaves at 0.03
    // eases from 0.03 to 0 rather than jumping to 0.07 first. hovering_ must be set before this is
    // called, as it picks the target.
    animation_.stop();
    const double target = hovering_ ? hoverOpacity : 0;
    if (ReduceMotion::isOn() || !isVisible()) {
        wash_ = target;
        update();
        return;
    }
    animation_.setStartValue(wash_);
    animation_.setEndValue(target);
    animation_.start();
}

}  // namespace kestrova
