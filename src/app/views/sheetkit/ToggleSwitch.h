#pragma once

#include <QAbstractButton>
#include <QColor>
#include <functional>

namespace kestrova::app {

// An on-off switch drawn as a capsule with a round knob, tinted when on. Its text is
// only its accessible name; the row beside it shows the words. A click or Space flips
// it and hands the new state to `onChange`.
class ToggleSwitch : public QAbstractButton {
public:
    static constexpr QSize switchSize{32, 18};

    ToggleSwitch(const QString& label, const QColor& tint, QWidget* parent = nullptr);

    // Shows the host's state; calls nothing back.
    void setOn(bool on);
    bool isOn() const { return isChecked(); }
    void setOnChange(std::function<void(bool)> onChange) { onChange_ = std::move(onChange); }

    QSize sizeHint() const override { return switchSize; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor tint_;
    bool showing_ = false;
    std::function<void(bool)> onChange_;
};

}  // namespace kestrova::app
