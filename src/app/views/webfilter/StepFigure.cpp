/*
 * Draws small pictures that go with the directions: a password prompt or the filter service's
 * status row. A layout function first turns a figure and a width into a list of placed elements
 * and a total height, without painting anything. The height answers Qt's size questions and the
 * elements are painted one by one, so measuring and drawing work from the same numbers. A change
 * to a font, gap or text belongs in the layout, where both follow it.
 */
#include "app/views/webfilter/StepFigure.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/Symbols.h"

namespace kestrova::app {

namespace {

using Element = StepFigure::Element;
using ElementKind = Element::Kind;
using Weight = EmberFont::BodyWeight;

constexpr double tileSize = 22;
constexpr double tileRadius = 6;
constexpr double symbolSize = 13;  // a 12 pt symbol's box
constexpr double switchWidth = 30;
constexpr double switchHeight = 17;
// Leaves 2 above and below the knob in a switch 17 high.
constexpr double knobSize = 13;

QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(float(alpha));
    return colour;
}

QFont body(double size, Weight weight) {
    return EmberFont::font(EmberFont::emberBody(size, weight));
}

// A block with a title is set semibold when it is the one to click.
QFont titleFont(double size, bool picked) {
    return EmberFont::font(EmberFont::plain(picked ? "Onest-SemiBold" : "Onest-Regular", size));
}

double lineHeight(const QFont& font) {
    // Rounded up so that a line's box is never shorter than the font needs.
    return std::ceil(QFontMetricsF(font).height());
}

double wrappedHeight(const QFont& font, const QString& text, double width) {
    return std::ceil(
        QFontMetricsF(font)
            .boundingRect(QRectF(0, 0, std::max(1.0, width), 1e6), Qt::TextWordWrap, text)
            .height());
}

Element text(QRectF rect, const QString& value, const QFont& font, const QColor& colour) {
    return {ElementKind::text, rect, value, false, font, colour, {}};
}

// The desktop's password prompt: its title, the sentence of the action that asked, the
// field and the two buttons, Authenticate marked.
StepFigure::Layout passwordPrompt(double width, const QString& sentence) {
    StepFigure::Layout result;
    const double left = StepFigure::inset;
    // Stops at 0 when the widget is narrower than its two insets, so no element gets a negative
    // width from it.
    const double inner = std::max(0.0, width - 2 * StepFigure::inset);
    // The top of the next row; each row adds its own height and a gap of 8 to it.
    double y = StepFigure::inset;

    result.elements.push_back({ElementKind::lock,
                               QRectF(left, y, tileSize, tileSize),
                               {},
                               false,
                               {},
                               Ember::amber(),
                               {}});
    const QFont heading = body(11.5, Weight::medium);
    const double headingHeight = lineHeight(heading);
    result.elements.push_back(text(QRectF(left + tileSize + 9, y + (tileSize - headingHeight) / 2,
                                          std::max(0.0, inner - tileSize - 9), headingHeight),
                                   QStringLiteral("Authentication Required"), heading,
                                   Ember::cream()));
    y += tileSize + 8;

    const QFont prompt = body(10.5, Weight::medium);
    // The sentence can take several lines, so its height depends on the width, and everything
    // below moves down with it.
    const double promptHeight = wrappedHeight(prompt, sentence, inner);
    Element promptText =
        text(QRectF(left, y, inner, promptHeight), sentence, prompt, Ember::cream());
    // Makes paintElement wrap the sentence as it was measured here; otherwise it would be cut to
    // one line with an ellipsis.
    promptText.wraps = true;
    result.elements.push_back(promptText);
    y += promptHeight + 8;

    const QFont field = titleFont(10, false);
    const double fieldHeight = 5 + lineHeight(field) + 5;
    result.elements.push_back({ElementKind::field,
                               QRectF(left, y, inner, fieldHeight),
                               QStringLiteral("Password"),
                               false,
                               field,
                               Ember::faint(),
                               {}});
    y += fieldHeight + 8;

    // The buttons sit at the trailing edge, 6 apart.
    const QString cancel = QStringLiteral("Cancel");
    const QString authenticate = QStringLiteral("Authenticate");
    const QFont plain = titleFont(9.5, false);
    const QFont picked = titleFont(9.5, true);
    // Both pills take their height from the semibold font, so they match although Cancel is set in
    // the regular one.
    const double pillHeight = 4 + lineHeight(picked) + 4;
    const double authenticateWidth =
        std::ceil(QFontMetricsF(picked).horizontalAdvance(authenticate)) + 20;
    const double cancelWidth = std::ceil(QFontMetricsF(plain).horizontalAdvance(cancel)) + 20;
    // The pills are placed back from this edge: Authenticate ends on it, and Cancel ends 6 before
    // Authenticate begins.
    const double right = left + inner;
    result.elements.push_back(
        {ElementKind::pill,
         QRectF(right - authenticateWidth - 6 - cancelWidth, y, cancelWidth, pillHeight),
         cancel,
         false,
         plain,
         Ember::muted(),
         {}});
    result.elements.push_back({ElementKind::pill,
                               QRectF(right - authenticateWidth, y, authenticateWidth, pillHeight),
                               authenticate,
                               true,
                               picked,
                               Ember::cream(),
                               {}});
    y += pillHeight;
    result.height = y + StepFigure::inset;
    return result;
}

// The filter service: its glyph, its name over its unit, and its switch shown on at
// the trailing edge.
StepFigure::Layout serviceStatus(double width) {
    StepFigure::Layout result;
    const double left = StepFigure::inset;
    const double inner = std::max(0.0, width - 2 * StepFigure::inset);
    const double top = StepFigure::inset;
    const QFont name = body(11.5, Weight::medium);
    const QFont unit = body(9.5, Weight::regular);
    const double columnHeight = lineHeight(name) + 1 + lineHeight(unit);
    // The row is as high as its tallest part, and the tile, the two lines and the switch are each
    // centred in it.
    const double row = std::max({tileSize, columnHeight, switchHeight});

    result.elements.push_back({ElementKind::glyph,
                               QRectF(left, top + (row - tileSize) / 2, tileSize, tileSize),
                               {},
                               false,
                               {},
                               Ember::amber(),
                               "hourglass"});
    // The switch normally ends at the right edge, but never starts nearer than 39 from the left:
    // the tile's 22, a gap of 9 and a gap of 8.
    const double toggleLeft = std::max(left + tileSize + 9 + 8, left + inner - switchWidth);
    const double columnLeft = left + tileSize + 9;
    // What remains between the two gaps: with 200 inside, the switch starts at 170 and the column
    // gets 170 - 8 - 31 = 131. At the switch's nearest place it gets exactly 0.
    const double columnWidth = std::max(0.0, toggleLeft - 8 - columnLeft);
    const double columnTop = top + (row - columnHeight) / 2;
    result.elements.push_back(text(QRectF(columnLeft, columnTop, columnWidth, lineHeight(name)),
                                   QStringLiteral("Kestrova Web Filter"), name, Ember::cream()));
    result.elements.push_back(
        text(QRectF(columnLeft, columnTop + lineHeight(name) + 1, columnWidth, lineHeight(unit)),
             QStringLiteral("kestrova-filter.service"), unit, Ember::faint()));
    Element toggle{ElementKind::toggle,
                   QRectF(toggleLeft, top + (row - switchHeight) / 2, switchWidth, switchHeight),
                   {},
                   true,
                   {},
                   Ember::ember(),
                   {}};
    result.elements.push_back(toggle);
    result.height = top + row + StepFigure::inset;
    return result;
}

void paintTile(QPainter& painter, const QRectF& rect) {
    QPainterPath tile;
    tile.addRoundedRect(rect, tileRadius, tileRadius);
    painter.fillPath(tile, withAlpha(Qt::white, 0.07));
}

void paintLock(QPainter& painter, const QRectF& box, const QColor& colour) {
    // All parts are shares of the box. At 13 the body is about 9.4 wide, starts 5.85 down and is
    // about 6.8 high, which leaves the space above it for the shackle.
    const double width = box.width() * 0.72;
    const QRectF lock(box.center().x() - width / 2, box.top() + box.height() * 0.45, width,
                      box.height() * 0.52);
    QPainterPath shackle;
    const double arc = width * 0.64;
    const QRectF loop(box.center().x() - arc / 2, box.top() + 0.8, arc, arc);
    shackle.moveTo(loop.left(), lock.top());
    shackle.lineTo(loop.left(), loop.center().y());
    // Qt counts angles anticlockwise from the right, so starting at 180 and sweeping -180 goes
    // from the left side over the top to the right side.
    shackle.arcTo(loop, 180, -180);
    shackle.lineTo(loop.right(), lock.top());
    painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shackle);
    QPainterPath body;
    body.addRoundedRect(lock, 1.5, 1.5);
    // Filled after the shackle is stroked, so the body covers the round ends of the shackle's
    // legs.
    painter.fillPath(body, colour);
}

// Changes the painter's font, pen and brush without putting them back; paintEvent saves and
// restores around each call.
void paintElement(QPainter& painter, const Element& element) {
    const QRectF& rect = element.rect;
    switch (element.kind) {
        case ElementKind::glyph:
        case ElementKind::lock: {
            paintTile(painter, rect);
            const QRectF box(rect.center().x() - symbolSize / 2, rect.center().y() - symbolSize / 2,
                             symbolSize, symbolSize);
            if (element.kind == ElementKind::lock) {
                paintLock(painter, box, element.colour);
            } else {
                Symbols::paint(painter, box, element.symbol, element.colour,
                               Symbols::Weight::semibold);
            }
            return;
        }
        case ElementKind::text: {
            painter.setFont(element.font);
            painter.setPen(element.colour);
            if (element.wraps) {
                // Aligned to the top with the same word wrap that wrappedHeight measures with, so
                // the lines fill the box made for them.
                painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                                 element.text);
                return;
            }
            // A single line too long for its box is shortened with an ellipsis, as happens to the
            // service's name when the column is narrow.
            const QString shown =
                QFontMetricsF(element.font).elidedText(element.text, Qt::ElideRight, rect.width());
            painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
            return;
        }
        case ElementKind::field: {
            QPainterPath shape;
            shape.addRoundedRect(rect, 6, 6);
            painter.fillPath(shape, withAlpha(Qt::white, 0.05));
            painter.setPen(QPen(Ember::cardBorder(), 1));
            painter.setBrush(Qt::NoBrush);
            // Moving the outline in by half its width puts the 1 wide line inside the filled
            // shape, and the radius drops from 6 to 5.5 to stay parallel with its edge.
            painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
            painter.setFont(element.font);
            painter.setPen(element.colour);
            painter.drawText(rect.adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             element.text);
            return;
        }
        case ElementKind::pill: {
            QPainterPath shape;
            shape.addRoundedRect(rect, 6, 6);
            painter.fillPath(shape, element.picked ? Ember::ember() : withAlpha(Qt::white, 0.08));
            painter.setFont(element.font);
            painter.setPen(element.colour);
            painter.drawText(rect, Qt::AlignCenter, element.text);
            return;
        }
        case ElementKind::toggle: {
            QPainterPath capsule;
            capsule.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
            painter.fillPath(capsule, element.colour);
            // Drawn at the right end, the on position, with 2 left on that side and (17 - 13) / 2
            // = 2 above and below.
            const QRectF knob(rect.right() - 2 - knobSize, rect.center().y() - knobSize / 2,
                              knobSize, knobSize);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawEllipse(knob);
            return;
        }
    }
}

}  // namespace

StepFigure::Layout StepFigure::layout(GuidanceFigure figure, double width) {
    switch (figure) {
        case GuidanceFigure::passwordPrompt:
            return passwordPrompt(
                width,
                QStringLiteral("Authentication is required to install Kestrova's web filter"));
        case GuidanceFigure::startPrompt:
            // systemd's own sentence for starting a unit.
            return passwordPrompt(
                width,
                QStringLiteral("Authentication is required to start 'kestrova-filter.service'."));
        case GuidanceFigure::serviceStatus:
            return serviceStatus(width);
    }
    // Reached only by a value outside the cases above; the result has no elements.
    return {};
}

StepFigure::StepFigure(GuidanceFigure figure, QWidget* parent) : QWidget(parent), figure_(figure) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAttribute(Qt::WA_TranslucentBackground);
    // A picture: clicks fall through to whatever is behind it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void StepFigure::setFigure(GuidanceFigure figure) {
    if (figure == figure_) {
        return;
    }
    figure_ = figure;
    // The figures differ in height, so the parent layout has to ask for the size again; a repaint
    // alone would keep the old height.
    updateGeometry();
    update();
}

int StepFigure::heightForWidth(int width) const {
    // Rounded up, since cutting off the fraction would clip the bottom of the picture.
    return int(std::ceil(layout(figure_, width).height));
}

QSize StepFigure::sizeHint() const {
    const int width = 320;
    // The height belongs to this width only; a narrower figure may wrap its sentence onto more
    // lines and come out taller.
    return {width, heightForWidth(width)};
}

QSize StepFigure::minimumSizeHint() const {
    const int width = 160;
    return {width, heightForWidth(width)};
}

void StepFigure::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Continuous corners are drawn as circular ones: Qt has no smoothly curved corner.
    const QRectF frame = rect();
    QPainterPath shape;
    shape.addRoundedRect(frame, cornerRadius, cornerRadius);
    painter.fillPath(shape, withAlpha(Qt::black, 0.25));
    painter.setPen(QPen(Ember::cardBorder(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5,
                            cornerRadius - 0.5);
    // Laid out afresh at the width the widget really has, which need not be the one its size hint
    // assumed.
    for (const Element& element : layout(figure_, frame.width()).elements) {
        painter.save();
        paintElement(painter, element);
        painter.restore();
    }
}

}  // namespace kestrova::app
