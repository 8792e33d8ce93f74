#pragma once

#include <QAbstractButton>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <vector>

#include "core/kit/AddChoice.h"
#include "ui/FocusRing.h"

namespace kestrova {

// A small popup asking what to add, an application or a website. It reports the row
// picked and changes nothing itself: closing it and opening the add sheet is the
// caller's job. Escape or a click outside closes it; the arrow keys move between
// the rows and Return or Space picks one.
class AddChoicePopover : public QWidget {
public:
    static constexpr int popoverWidth = 268;
    static constexpr double verticalPadding = 6;
    static constexpr double dividerInset = 14;
    // The arrow pointing at the button, and the rounded body it stands on.
    static constexpr double arrowHeight = 8;
    static constexpr double arrowWidth = 18;
    static constexpr double cornerRadius = 12;
    enum class ArrowEdge { top, bottom };

    // One row: its tile, title, caption cut after two lines, and a chevron. Its
    // highlight follows the pointer and the press.
    class Row : public QAbstractButton {
    public:
        static constexpr double outerInset = 6;
        static constexpr double horizontalPadding = 14;
        static constexpr double verticalPadding = 10;
        static constexpr double spacing = 12;
        static constexpr double tileSize = 34;
        static constexpr double tileRadius = 9;
        static constexpr double symbolSize = 15;
        static constexpr double titleSize = 14;
        static constexpr double captionSize = 11.5;
        static constexpr double textSpacing = 2;
        static constexpr double chevronSize = 11;
        static constexpr double highlightRadius = 12;

        Row(AddChoice choice, const QString& caption);

        AddChoice choice() const { return choice_; }
        const QString& caption() const { return caption_; }
        // The caption as drawn: at most two lines, the second cut with "…".
        QStringList captionLines() const;
        // The opacity of the white wash behind the row once it settles, and as drawn now
        // (it eases towards the settled value unless motion is reduced).
        double highlight() const;
        double shownHighlight() const { return shown_; }
        QVariantAnimation& highlightAnimation() { return animation_; }
        bool hovering() const { return hovering_; }
        // The focus ring shows only once the keyboard has moved the focus, never for
        // the focus a row takes when the popover opens or is clicked.
        bool showsFocusRing() const { return hasFocus() && (keyboardFocus_ || FocusRing::showsOn(*this)); }

        QRectF tileRect() const;
        QRectF textRect() const;
        QRectF chevronRect() const;

        QSize sizeHint() const override;
        QSize minimumSizeHint() const override { return sizeHint(); }

    protected:
        void paintEvent(QPaintEvent* event) override;
        void enterEvent(QEnterEvent* event) override;
        void leaveEvent(QEvent* event) override;
        void keyPressEvent(QKeyEvent* event) override;
        void focusInEvent(QFocusEvent* event) override;

    private:
        double textWidth() const;
        QStringList captionLines(double width) const;

        void ease(int milliseconds);

        AddChoice choice_;
        QString caption_;
        bool hovering_ = false;
        bool keyboardFocus_ = false;
        double shown_ = 0;
        QVariantAnimation animation_;
    };

    AddChoicePopover(const QString& applicationCaption, const QString& websiteCaption,
                     std::function<void(AddChoice)> onPick, QWidget* parent = nullptr);

    // Opens below `button`, centred on it and kept whole on its screen, the first row
    // focused.
    void popUp(QWidget* button);

    Row* row(AddChoice choice) const;
    QRectF dividerRect() const;
    ArrowEdge arrowEdge() const { return arrowEdge_; }
    // The arrow's tip, in the popover's coordinates.
    QPointF arrowTip() const;
    // The rounded body and its arrow: what is drawn, and all that takes clicks.
    QPainterPath outline() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void pointAt(ArrowEdge edge, double x);

    ArrowEdge arrowEdge_ = ArrowEdge::top;
    double arrowX_ = popoverWidth / 2.0;
    std::vector<Row*> rows_;
    std::function<void(AddChoice)> onPick_;
};

}  // namespace kestrova
