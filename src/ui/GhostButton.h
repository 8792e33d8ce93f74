#pragma once

#include <QAbstractButton>
#include <QColor>
#include <functional>

namespace kestrova {

// A low-emphasis text button: no background, border or glass. The whole padded
// rectangle takes the press.
class GhostButton : public QAbstractButton {
public:
    static constexpr double titleSize = 13.5;
    static constexpr double verticalPadding = 11;

    GhostButton(const QString& title, const QColor& color, std::function<void()> action,
                QWidget* parent = nullptr);
    // A caller that gives no colour gets the secondary text colour.
    GhostButton(const QString& title, std::function<void()> action, QWidget* parent = nullptr);

    const QColor& color() const { return color_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QColor color_;
    bool keyboardFocus_ = false;
};

}  // namespace kestrova
