#pragma once

#include "app/views/sheetkit/SheetLabel.h"

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QString>
#include <functional>

#include "app/views/settings/SettingsRows.h"

namespace kestrova::app {

// The kit's colour for a tint the settings rows name.
const QColor& settingsColor(SettingsRows::Tint tint);

// A plain-text label in the body face at a size and colour; wraps when asked.
QLabel* settingsLabel(const QString& text, double size, const QColor& color, bool wraps = false,
                      const char* face = "Onest-Regular");

// An on/off switch whose position is the model's: a press asks for the other position
// through `changed` and leaves the drawing to the next setOn().
class SettingsSwitch : public QAbstractButton {
public:
    static constexpr int trackWidth = 34;
    static constexpr int trackHeight = 20;

    SettingsSwitch(const QString& label, std::function<void(bool)> changed,
                   QWidget* parent = nullptr);

    bool isOn() const { return on_; }
    void setOn(bool on);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool on_ = false;
};

// A pill that says whether its choice is the current one; the whole pill takes the press.
class SettingsChip : public QAbstractButton {
public:
    static constexpr double titleSize = 12;
    static constexpr double cornerRadius = 10;

    SettingsChip(const QString& title, std::function<void()> action, QWidget* parent = nullptr);

    bool isOn() const { return on_; }
    void setOn(bool on);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool on_ = false;
};

// A row of a title and its explanation over a switch, inset as the cards' rows are.
class SwitchRow : public QWidget {
public:
    SwitchRow(const QString& title, const QString& explanation, std::function<void(bool)> changed,
              QWidget* parent = nullptr);

    SettingsSwitch* toggle() const { return switch_; }
    QLabel* explanation() const { return explanation_; }

private:
    SettingsSwitch* switch_;
    QLabel* explanation_ = nullptr;
};

// A title on the leading side and a value in a colour on the trailing side.
class ValueRow : public QWidget {
public:
    ValueRow(const QString& title, const QString& value, const QColor& color,
             QWidget* parent = nullptr);
    void setValue(const QString& value, const QColor& color);
    QLabel* value() const { return value_; }

private:
    QLabel* value_;
};

}  // namespace kestrova::app
