#pragma once

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <algorithm>

#include "ui/QtText.h"

namespace kestrova {

// One line of a name, shortened with "…" when its room is narrower than the name: the whole
// name stays its accessible name and, when shortened, its tooltip (or the tooltip of the
// control it names, whose children let the pointer through). It asks its layout for the
// name's width but takes less, so a long name never pushes what stands beside it away.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent = nullptr) : QLabel(parent) {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    // Each second's refresh passes the same name: only a new one is laid out again.
    void setName(const QString& name) {
        if (name == name_) {
            return;
        }
        name_ = name;
        setAccessibleName(name);
        updateGeometry();
        fit();
    }
    const QString& name() const { return name_; }
    bool shortened() const { return text() != name_; }

    // Where the "…" goes: a host's end (the domain) tells it apart, so it keeps its end.
    void setElideMode(Qt::TextElideMode mode) {
        mode_ = mode;
        fit();
    }

    // Where the whole name shows as a tooltip once shortened: this label unless given.
    void setTipOn(QWidget* holder) {
        tipOn_ = holder;
        fit();
    }

    QSize sizeHint() const override {
        const QMargins room = contentsMargins();
        return {fontMetrics().horizontalAdvance(name_) + 1 + room.left() + room.right(),
                QLabel::sizeHint().height()};
    }
    QSize minimumSizeHint() const override {
        return {fontMetrics().horizontalAdvance(QString(3, QChar(0x2026))),
                QLabel::minimumSizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        fit();
    }
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange) {
            fit();
        }
    }

private:
    void fit() {
        const QString shown =
            fontMetrics().elidedText(name_, mode_, std::max(0, contentsRect().width()));
        if (shown != text()) {
            QLabel::setText(shown);
        }
        QWidget* holder = tipOn_.isNull() ? this : tipOn_.data();
        const QString tip = shown == name_ ? QString() : plainTip(name_);
        if (holder->toolTip() != tip) {
            holder->setToolTip(tip);
        }
    }

    QString name_;
    QPointer<QWidget> tipOn_;
    Qt::TextElideMode mode_ = Qt::ElideRight;
};

}  // namespace kestrova
