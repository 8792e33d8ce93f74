#include "app/views/home/SidebarHeader.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/views/home/HomeTint.h"
#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/Eyebrow.h"

namespace kestrova::app {

namespace {

QLabel* label(const EmberFont::TextStyle& style, QWidget* parent) {
    auto* made = new QLabel(parent);
    made->setTextFormat(Qt::PlainText);
    made->setFont(EmberFont::font(style));
    // Never taller than its text: the sidebar's spare height goes to the list.
    QSizePolicy policy = made->sizePolicy();
    policy.setVerticalPolicy(QSizePolicy::Fixed);
    made->setSizePolicy(policy);
    return made;
}

void paint(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

}  // namespace

SidebarHeader::SidebarHeader(QWidget* parent)
    : QWidget(parent),
      eyebrow_(label(EmberFont::eyebrow(10), this)),
      headline_(label(EmberFont::emberDisplay(26), this)),
      subline_(label(EmberFont::emberBody(12.5, EmberFont::BodyWeight::regular), this)),
      anchored_(label(EmberFont::emberBody(12.5, EmberFont::BodyWeight::semibold), this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // Qt cannot shrink a label's text to fit: the headline wraps onto a second line.
    headline_->setWordWrap(true);
    paint(headline_, Ember::cream());
    for (QLabel* line : {eyebrow_, headline_, subline_, anchored_}) {
        column->addWidget(line);
    }
}

void SidebarHeader::show(const HomeRows::Header& header) {
    const QString eyebrow = Eyebrow::displayText(QString::fromStdString(header.eyebrow.text));
    if (eyebrow_->text() != eyebrow) {
        eyebrow_->setText(eyebrow);
    }
    paint(eyebrow_, homeColor(header.eyebrow.tint));
    const QString headline = QString::fromStdString(header.headline);
    if (headline_->text() != headline) {
        headline_->setText(headline);
    }
    setLine(subline_, header.subline);
    setLine(anchored_, header.anchored);
}

void SidebarHeader::setLine(QLabel* label, const std::optional<HomeRows::HeaderLine>& line) {
    label->setVisible(line.has_value());
    if (!line) {
        return;
    }
    const QString text = QString::fromStdString(line->text);
    if (label->text() != text) {
        label->setText(text);
    }
    paint(label, homeColor(line->tint));
}

}  // namespace kestrova::app
