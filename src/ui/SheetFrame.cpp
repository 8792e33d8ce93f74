#include "ui/SheetFrame.h"

#include <QHBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <algorithm>
#include <QVBoxLayout>

#include "ui/ElidedLabel.h"
#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/EmberGlass.h"
#include "ui/EmberWall.h"

namespace kestrova {

namespace {

QWidget* makeTitleBar(QLabel* label, EmberGlassButton* done) {
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(SheetFrame::titleBarPadding);
    label->setTextFormat(Qt::PlainText);
    label->setFont(EmberFont::font(EmberFont::plain("Onest-SemiBold", SheetFrame::titleSize)));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Ember::cream());
    label->setPalette(palette);
    row->addWidget(label, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(done, 0, Qt::AlignVCenter);
    return bar;
}

}  // namespace

SheetFrame::SheetFrame(const QString& title, int width, int height, QWidget* content,
                       QWidget* parent)
    : QDialog(parent),
      height_(height),
      wall_(new EmberWall),
      title_(new ElidedLabel),
      done_(new EmberGlassButton(QStringLiteral("Done"), false, Ember::cream())),
      content_(content) {
    setWindowTitle(title);
    setPalette(Ember::darkPalette());
    setFixedSize(width, height);
    done_->setLabelFont(EmberFont::font(EmberFont::emberBody(13, EmberFont::BodyWeight::medium)));
    done_->setLabelColor(Ember::cream());
    connect(done_, &QAbstractButton::clicked, this, &SheetFrame::dismiss);
    titleBar_ = makeTitleBar(title_, done_);
    // A title that names something long (a host, an application) is shortened with "…"
    // before "Done" is pushed off the sheet.
    title_->setName(title);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(wall_);
    auto* column = new QVBoxLayout(wall_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const bool fills = content_ != nullptr &&
                       (content_->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag) != 0;
    if (!fills) {
        column->addStretch(1);
    }
    column->addWidget(titleBar_);
    if (content_ != nullptr) {
        column->addWidget(content_, fills ? 1 : 0);
    }
    if (!fills) {
        column->addStretch(1);
    }
    dismiss_ = [this] { done(QDialog::Rejected); };
}

void SheetFrame::setTitle(const QString& title) {
    setWindowTitle(title);
    title_->setName(title);
}

QString SheetFrame::title() const {
    return title_->name();
}

void SheetFrame::setDismissAction(std::function<void()> dismiss) {
    dismiss_ = std::move(dismiss);
}

void SheetFrame::dismiss() {
    if (dismiss_) {
        dismiss_();
    }
}

// A dialog coming up hands its first control a focus "as if by Tab", which selects a
// field's whole text: a sheet opens with its field's cursor after the text instead.
void SheetFrame::setVisible(bool visible) {
    QDialog::setVisible(visible);
    if (auto* field = qobject_cast<QLineEdit*>(focusWidget()); visible && field != nullptr) {
        field->deselect();
        field->end(false);
    }
}

bool SheetFrame::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LayoutRequest) {
        fitHeight();
    }
    return handled;
}

// Wrapped text asks for its height at the sheet's width; content that scrolls asks little.
void SheetFrame::fitHeight() {
    QLayout* column = layout();
    if (column == nullptr) {
        return;
    }
    int needed = column->totalMinimumSize().height();
    if (column->hasHeightForWidth()) {
        needed = std::max(needed, column->totalHeightForWidth(width()));
    }
    int fitted = std::max(height_, needed);
    if (const QScreen* shown = screen()) {
        fitted = std::min(fitted, std::max(height_, shown->availableGeometry().height()));
    }
    if (fitted != height()) {
        setFixedHeight(fitted);
    }
}

// QDialog turns Escape into reject(): it closes the sheet the same way "Done" does.
void SheetFrame::reject() {
    dismiss();
}

}  // namespace kestrova
