#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <optional>

#include "app/views/anchor/AnchorPaneRows.h"

namespace kestrova {
class EmberGlassButton;
}

namespace kestrova::app {

// A plain button of one symbol, or a symbol before a short text, in one colour: the
// sub-screens' back control and a draft row's remove button. The whole rectangle
// takes the press; keyboard focus shows a ring.
class SymbolButton : public QAbstractButton {
    Q_OBJECT

public:
    struct Look {
        const char* symbol;
        double symbolSize;
        double spacing;  // symbol to text
        double textSize;
        QColor color;
        QSize minimum;  // the frame a bare symbol gets
    };
    static Look backLook();
    static Look removeLook();

    SymbolButton(const QString& text, const Look& look, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont textFont() const;

    Look look_;
};

// One row of the pane's settings card: an optional status dot, the title over its
// one-line detail, and a chevron; the whole row opens its screen.
class SettingsRowButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double horizontalPadding = 12;
    static constexpr double verticalPadding = 11;
    static constexpr double spacing = 10;
    static constexpr double dotSize = 8;

    explicit SettingsRowButton(const AnchorPaneRows::SettingsRow& row, QWidget* parent = nullptr);

    void setRow(const AnchorPaneRows::SettingsRow& row);
    const AnchorPaneRows::SettingsRow& row() const { return row_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AnchorPaneRows::SettingsRow row_;
};

// The ember "Drop anchor" button of the state card and of the guide's last step.
EmberGlassButton* makeDropButton(QWidget* parent);

// Draws a keyboard-focus ring just inside `widget`'s edge, on its `fill` where known.
void paintFocusRing(QWidget& widget, double radius, const QColor& fill = {});

}  // namespace kestrova::app
