#include "ui/EmberAlert.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <algorithm>
#include <QMessageBox>

#include "ui/Ember.h"
#include "ui/EmberFont.h"

namespace kestrova::EmberAlert {

QString styleSheet() {
    return QStringLiteral(
               "QMessageBox { background: %1; }"
               "QMessageBox QLabel { color: %2; }"
               // Long confirmations read as a paragraph, not a narrow column.
               "QMessageBox QLabel#qt_msgbox_label, QMessageBox QLabel#qt_msgbox_informativelabel"
               " { min-width: 380px; }"
               "QMessageBox QPushButton { color: %2; background: %3; border: 1px solid %4;"
               " border-radius: 8px; padding: 5px 14px; min-width: 64px; }"
               "QMessageBox QPushButton:default { background: %5; border-color: %5; }"
               "QMessageBox QPushButton:hover { border-color: %6; }"
               "QMessageBox QPushButton:focus { border-color: %6; }")
        .arg(Ember::ground().name(), Ember::cream().name(), Ember::styleColor(Ember::cardFill()),
             Ember::styleColor(Ember::cardBorder()), Ember::ember().name(), Ember::amber().name());
}

namespace {

// Every text of a box as written: a name, a path or a system's message in it is never read
// as markup (an <img> would be opened as a file on the window's thread). Qt's
// setTextFormat reaches only the labels made so far, and no box of the kit needs markup.
void plainLabels(QMessageBox& box) {
    box.setTextFormat(Qt::PlainText);
    for (QLabel* label : box.findChildren<QLabel*>()) {
        if (label->objectName().startsWith(QLatin1String("qt_msgbox_"))) {
            label->setTextFormat(Qt::PlainText);
        }
    }
}

// Qt sizes a message box for its text once, with no wrapping where the text measured short
// enough in a font other than the one it is drawn in, and a line longer than the box is cut
// mid-word. Once Qt has laid it out, every text wraps and the box is as tall as its lines.
class WrapsText final : public QObject {
public:
    static constexpr const char* name = "kestrova-alert-wraps";

    explicit WrapsText(QMessageBox& box) : QObject(&box), box_(box) {
        setObjectName(QLatin1String(name));
        box.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &box_) {
            return false;
        }
        if (event->type() == QEvent::ChildAdded) {
            // An informative text given after the box was dressed: its label is made then,
            // and laid out (its pictures opened) before the box takes its show event.
            auto* label = qobject_cast<QLabel*>(static_cast<QChildEvent*>(event)->child());
            if (label != nullptr && label->objectName().startsWith(QLatin1String("qt_msgbox_"))) {
                label->setTextFormat(Qt::PlainText);
            }
            return false;
        }
        if (event->type() == QEvent::Show) {
            plainLabels(box_);
            // The box sizes itself as it takes the show event, and the window is mapped
            // right after. Fitting then, before the map, gives the window manager one size;
            // a fit after the map leaves some (jwm) with a taller frame round the old client.
            static_cast<QObject&>(box_).event(event);
            fit();
            return true;
        }
        if (event->type() == QEvent::LayoutRequest && box_.isVisible() &&
            box_.layout() != nullptr) {
            // The box answers a layout request by sizing itself again for text that does
            // not wrap, shrinking a mapped window that the fit then grows back: two sizes
            // sent to the window manager, and a frame that can keep the wrong one.
            box_.layout()->activate();
            fit();
            return true;
        }
        if (event->type() == QEvent::Resize) {
            QMetaObject::invokeMethod(this, [this] { fit(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void fit() {
        if (!box_.isVisible() || box_.layout() == nullptr) {
            return;
        }
        int wider = 0;  // for a word longer than the line
        for (QLabel* label : box_.findChildren<QLabel*>()) {
            if (!label->objectName().startsWith(QLatin1String("qt_msgbox_"))) {
                continue;
            }
            if (!label->wordWrap()) {
                label->setWordWrap(true);
            }
            const QString wraps = breakable(label->text());
            if (wraps != label->text()) {
                // A screen reader reads the words as written.
                label->setAccessibleName(label->text());
                label->setText(wraps);
            }
            if (label->isVisible()) {
                wider = std::max(wider, label->minimumSizeHint().width() - label->width());
            }
        }
        QLayout* layout = box_.layout();
        layout->activate();
        // A box sized before its text was laid out (opened right after another window) can
        // come out as a narrow column; none is narrower than the kit's alerts are.
        constexpr int narrowest = 420;
        int width = std::max(box_.width() + wider, narrowest);
        if (const QScreen* screen = box_.screen()) {
            width = std::min(width, std::max(box_.width(), screen->availableGeometry().width()));
        }
        const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                       : layout->totalMinimumSize().height();
        if (width != box_.width() || height > box_.height()) {
            box_.setFixedSize(width, std::max(height, box_.height()));
        }
    }

    QMessageBox& box_;
};

}  // namespace

QString breakable(const QString& text, int every) {
    constexpr QChar mayBreak(0x200B);
    QString result;
    result.reserve(text.size());
    int run = 0;
    for (const QChar c : text) {
        if (c.isSpace() || c == mayBreak) {
            run = 0;
        } else if (run == every) {
            result += mayBreak;
            run = 0;
        }
        run += c.isSpace() || c == mayBreak ? 0 : 1;
        result += c;
    }
    return result;
}

void dress(QMessageBox& box) {
    if (box.windowTitle().isEmpty()) {
        box.setWindowTitle(box.text());
    }
    box.setPalette(Ember::darkPalette());
    box.setFont(EmberFont::font(EmberFont::emberBody(13, EmberFont::BodyWeight::regular)));
    box.setStyleSheet(styleSheet());
    plainLabels(box);
    // Text buttons only: no stock picture beside the message nor on a button.
    box.setIcon(QMessageBox::NoIcon);
    for (QAbstractButton* button : box.buttons()) {
        button->setIcon({});
    }
    if (box.findChild<QObject*>(QLatin1String(WrapsText::name), Qt::FindDirectChildrenOnly) ==
        nullptr) {
        new WrapsText(box);
    }
}

}  // namespace kestrova::EmberAlert
