#include "ui/EmberStyle.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QScrollArea>
#include <QStyleOption>

#include "ui/Ember.h"
#include "ui/FocusRing.h"

namespace kestrova {

namespace {

bool isPictureOfStockDialog(QStyle::StandardPixmap icon) {
    switch (icon) {
        case QStyle::SP_MessageBoxInformation:
        case QStyle::SP_MessageBoxWarning:
        case QStyle::SP_MessageBoxCritical:
        case QStyle::SP_MessageBoxQuestion:
        case QStyle::SP_DialogOkButton:
        case QStyle::SP_DialogCancelButton:
        case QStyle::SP_DialogHelpButton:
        case QStyle::SP_DialogOpenButton:
        case QStyle::SP_DialogSaveButton:
        case QStyle::SP_DialogCloseButton:
        case QStyle::SP_DialogApplyButton:
        case QStyle::SP_DialogResetButton:
        case QStyle::SP_DialogDiscardButton:
        case QStyle::SP_DialogYesButton:
        case QStyle::SP_DialogNoButton:
        case QStyle::SP_DialogYesToAllButton:
        case QStyle::SP_DialogNoToAllButton:
        case QStyle::SP_DialogSaveAllButton:
        case QStyle::SP_DialogAbortButton:
        case QStyle::SP_DialogRetryButton:
        case QStyle::SP_DialogIgnoreButton:
            return true;
        default:
            return false;
    }
}

// A flat button under the pointer or held: a soft rounded wash, never a bevel.
void paintToolPanel(const QStyleOption& option, QPainter& painter) {
    const bool down = option.state & (QStyle::State_Sunken | QStyle::State_On);
    const bool hovered = (option.state & QStyle::State_MouseOver) &&
                         (option.state & QStyle::State_Enabled);
    if (!down && !hovered) {
        return;
    }
    QColor wash = Ember::cream();
    wash.setAlphaF(down ? 0.14F : 0.08F);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, wash);
    painter.restore();
}

// The kit's ring over a text field, drawn once the field has painted itself: a style
// sheet giving the field its ground draws it without the style, ring and all.
class FieldRing final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* object, QEvent* event) override {
        auto* field = static_cast<QWidget*>(object);
        switch (event->type()) {
            case QEvent::Paint:
                if (FocusRing::showsOn(*field)) {
                    object->event(event);  // the field paints itself first
                    QPainter painter(field);
                    FocusRing::paint(painter, QRectF(field->rect()), 6);
                    return true;
                }
                break;
            case QEvent::FocusIn:
            case QEvent::FocusOut:
                field->update();
                break;
            default:
                break;
        }
        return false;
    }
};

// A text field on its own, not the edit inside a time field or a combo box, which draw
// the ring round the whole of themselves.
bool isOwnField(const QWidget& widget) {
    const QWidget* holder = widget.parentWidget();
    return qobject_cast<const QLineEdit*>(&widget) != nullptr &&
           qobject_cast<const QAbstractSpinBox*>(holder) == nullptr &&
           qobject_cast<const QComboBox*>(holder) == nullptr;
}

}  // namespace

EmberStyle::EmberStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), fieldRing_(new FieldRing(this)) {}

void EmberStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const {
    switch (element) {
        case PE_FrameFocusRect:
            // The kit's widgets draw their own ring; a stock button (a toolbar's, a page's
            // text button) gets the same ring round its whole face.
            if (painter != nullptr && widget != nullptr &&
                qobject_cast<const QAbstractButton*>(widget) != nullptr &&
                FocusRing::showsOn(*widget)) {
                FocusRing::paint(*painter, QRectF(widget->rect()), 6);
            }
            return;
        case PE_PanelButtonTool:
            if (option != nullptr && painter != nullptr) {
                paintToolPanel(*option, *painter);
            }
            return;
        default:
            QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void EmberStyle::drawControl(ControlElement element, const QStyleOption* option,
                             QPainter* painter, const QWidget* widget) const {
    QProxyStyle::drawControl(element, option, painter, widget);
    // Fusion marks a push button's focus in its bevel alone, which a flat button has not.
    if (element == CE_PushButton && painter != nullptr && widget != nullptr &&
        FocusRing::showsOn(*widget)) {
        FocusRing::paint(*painter, QRectF(widget->rect()), 6);
    }
}

void EmberStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    // A scroll area is no control: Tab passes over it to what it holds.
    if (qobject_cast<QScrollArea*>(widget) != nullptr) {
        widget->setFocusPolicy(Qt::NoFocus);
    }
    if (isOwnField(*widget)) {
        widget->installEventFilter(fieldRing_);
    }
}

void EmberStyle::unpolish(QWidget* widget) {
    widget->removeEventFilter(fieldRing_);
    QProxyStyle::unpolish(widget);
}

int EmberStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* returnData) const {
    switch (hint) {
        case SH_DialogButtonBox_ButtonsHaveIcons:
            return 0;
        default:
            return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

QIcon EmberStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                               const QWidget* widget) const {
    if (isPictureOfStockDialog(icon)) {
        return {};
    }
    return QProxyStyle::standardIcon(icon, option, widget);
}

QPixmap EmberStyle::standardPixmap(StandardPixmap icon, const QStyleOption* option,
                                   const QWidget* widget) const {
    if (isPictureOfStockDialog(icon)) {
        return {};
    }
    return QProxyStyle::standardPixmap(icon, option, widget);
}

}  // namespace kestrova
