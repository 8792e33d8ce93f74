/*
 * Builds a row of a title, a wrapping explanation and one segment for each link choice. A press
 * travels from the segment through the constructor's lambda to onPick_, and setSelection() then
 * sets the checked state of each segment from selection_. The buttons' own checked state is
 * therefore just a copy of selection_, rewritten after each press.
 */
#include "ui/FocusRing.h"
#include "ui/LinkChoiceRow.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

#include "core/kit/LinkChoiceCopy.h"
#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/TextBlock.h"

namespace kestrova {

// The title above its explanation; the explanation wraps and is never cut.
class LinkChoiceRow::Text : public QWidget {
public:
    Text(QString title, QString detail) : title_(std::move(title)), detail_(std::move(detail)) {
        setAttribute(Qt::WA_TranslucentBackground);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Without this flag layouts would not ask heightForWidth(), and the wrapped explanation
        // would not get the height its lines need.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    static QFont titleFont() {
        return EmberFont::font(EmberFont::emberBody(titleSize, EmberFont::BodyWeight::regular));
    }
    static QFont detailFont() {
        return EmberFont::font(EmberFont::emberBody(detailSize, EmberFont::BodyWeight::regular));
    }
    // The explanation starts below the title's full line height plus the gap: a title 17 high puts
    // it at 19. Measuring and painting both use this value, so they have to change together.
    double detailTop() const { return QFontMetricsF(titleFont()).height() + textSpacing; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // Rounded up so the last line keeps its lower edge: 19 plus a block of 28.5 is 47.5, which
        // asks for 48.
        return int(std::ceil(detailTop() + TextBlock(detail_, detailFont(), width).height()));
    }
    QSize sizeHint() const override { return {320, heightForWidth(320)}; }
    // Tall enough for the title alone; the room for the explanation depends on the width and comes
    // from heightForWidth().
    QSize minimumSizeHint() const override { return {60, int(std::ceil(detailTop()))}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(titleFont());
        painter.setPen(Ember::cream());
        const QFontMetricsF metrics(titleFont());
        // drawText() takes the baseline, so the ascent puts the top of the title at 0. The title
        // stays on one line and is shortened with an ellipsis when too wide, unlike the
        // explanation.
        painter.drawText(QPointF(0, metrics.ascent()),
                         metrics.elidedText(title_, Qt::ElideRight, width()));
        painter.setPen(Ember::muted());
        TextBlock(detail_, detailFont(), width()).draw(painter, QPointF(0, detailTop()));
    }

private:
    QString title_;
    QString detail_;
};

// One of the three segments: amber with dark text when selected, a faint outlined
// wash otherwise. The whole rectangle takes the press.
class LinkChoiceRow::Segment : public QAbstractButton {
public:
    explicit Segment(const QString& title) {
        setText(title);
        setAccessibleName(title);
        // Checkable, so a click toggles the button before clicked() is emitted; the row's handler
        // sets the state right again.
        setCheckable(true);
        setFont(
            EmberFont::font(EmberFont::emberBody(segmentSize, EmberFont::BodyWeight::semibold)));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::TabFocus);
    }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        // The 16 is 8 on each side of the title. In height, segmentPadding is added above and
        // below, so a font 14.2 high gives 30.2, rounded up to 31.
        return {int(std::ceil(metrics.horizontalAdvance(text()) + 16)),
                int(std::ceil(metrics.height() + 2 * segmentPadding))};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QRectF box(rect());
        QPainterPath shape;
        shape.addRoundedRect(box, segmentRadius, segmentRadius);
        if (isChecked()) {
            painter.fillPath(shape, Ember::amber());
        } else {
            QColor wash(Qt::white);
            wash.setAlphaF(0.06f);
            painter.fillPath(shape, wash);
            QPainterPath border;
            // Moved in by half of the 1 wide pen, so the whole line falls inside the widget and is
            // not cut at its edge. The radius shrinks by the same half to keep the corners
            // concentric.
            border.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), segmentRadius - 0.5,
                                  segmentRadius - 0.5);
            painter.strokePath(border, QPen(Ember::cardBorder(), 1));
        }
        painter.setFont(font());
        painter.setPen(isChecked() ? Ember::ground() : Ember::muted());
        painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text());
        if (FocusRing::showsOn(*this)) {
            FocusRing::paint(painter, shape, isChecked() ? Ember::amber() : QColor());
        }
    }
};

LinkChoiceRow::LinkChoiceRow(const QString& title, const QString& detail, LinkChoice selection,
                             std::function<void(LinkChoice)> onPick, QWidget* parent)
    : QWidget(parent),
      text_(new Text(title, detail)),
      selection_(selection),
      onPick_(std::move(onPick)) {
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(int(padding), int(padding), int(padding), int(padding));
    column->setSpacing(int(spacing));
    column->addWidget(text_);
    auto* row = new QHBoxLayout;
    row->setSpacing(int(segmentSpacing));
    for (LinkChoice choice : LinkChoiceCopy::segments()) {
        auto* segment = new Segment(QString::fromStdString(LinkChoiceCopy::title(choice)));
        segments_.push_back(segment);
        // Equal stretch shares the spare width evenly among the segments.
        row->addWidget(segment, 1);
        // The choice is captured by value, since the loop variable is gone by the time of a press.
        connect(segment, &QAbstractButton::clicked, this, [this, choice] {
            if (onPick_) {
                onPick_(choice);
            }
            // A press alone never moves the selection: it follows the caller's value.
            setSelection(selection_);
        });
    }
    // Adding the row to the column, which belongs to this widget, also makes the segments its
    // children.
    column->addLayout(row);
    setSelection(selection);
}

void LinkChoiceRow::setSelection(LinkChoice selection) {
    selection_ = selection;
    // Segments were created in the order of segments(), so the same index names the same choice;
    // that order has to stay the same between calls.
    const std::vector<LinkChoice> choices = LinkChoiceCopy::segments();
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        // setChecked() emits no clicked(), so setting the selection here never calls onPick_.
        segments_[i]->setChecked(choices[i] == selection_);
        segments_[i]->update();
    }
}

}  // namespace kestrova
