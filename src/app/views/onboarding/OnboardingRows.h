#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace kestrova::app {

// A row on the promise pane that describes one half: icon, title and detail.
class HalfRow : public QWidget {
    Q_OBJECT

public:
    HalfRow(const QString& title, const QString& detail, QWidget* icon, QWidget* parent = nullptr);
};

// A row on the start pane that picks one half; a tick at its end says whether it is on.
class StartRow : public QAbstractButton {
    Q_OBJECT

public:
    StartRow(const QString& title, const QString& detail, QWidget* icon, QWidget* parent = nullptr);

    bool isOn() const { return isOn_; }
    void setOn(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Tick;

    bool isOn_ = false;
    Tick* tick_;
};

// "Both, the Anchor first": a plain option with a round tick, across the pane.
class BothOption : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double padding = 10;
    static constexpr double symbolSize = 13;
    static constexpr double spacing = 7;

    explicit BothOption(QWidget* parent = nullptr);

    bool isTicked() const { return ticked_; }
    void setTicked(bool ticked);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool ticked_ = false;
};

}  // namespace kestrova::app
