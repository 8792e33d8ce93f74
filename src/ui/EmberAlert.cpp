#include "ui/EmberAlert.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QWindow>
#include <algorithm>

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
    for (QLabel* label : box.findChildren<QLabel*>()) {
        if (label->objectName().startsWith(QLatin1String("qt_msgbox_"))) {
            label->setTextFormat(Qt::PlainText);
        }
    }
}

void plainText(QMessageBox& box) {
    // Before it is shown: on a visible box this sizes it again, for text that does not wrap.
    box.setTextFormat(Qt::PlainText);
    plainLabels(box);
}

// A visible box sizes itself again whenever its text or its show event asks, for text that
// does not wrap, and the fit then gives it its own size: two sizes sent to the window
// manager, and one that answers each (jwm) can report the first after the second, leaving
// the box shrunk or its frame the wrong size. The box sizes itself only while visible.
template <typename Change>
void unsized(QMessageBox& box, Change change) {
    const bool visible = box.testAttribute(Qt::WA_WState_Visible);
    box.setAttribute(Qt::WA_WState_Visible, false);
    change();
    box.setAttribute(Qt::WA_WState_Visible, visible);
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
            // Sized once, before the map, and centred over its parent at that size.
            fit();
            const bool centred = !event->spontaneous() && !box_.testAttribute(Qt::WA_Moved);
            unsized(box_, [&] { static_cast<QObject&>(box_).event(event); });
            if (centred) {
                placeWindow();
            }
            fit();  // for a button the show event added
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

    void fit() {
        if (box_.isVisible()) {
            size();
        }
    }

    // Also before the box is shown: a window made at its size never takes another before
    // it is mapped. A window made at Qt's first guess and sized after, even before the map,
    // can be framed by a window manager (jwm) at the guess and resized once shown.
    void size() {
        if (box_.layout() == nullptr) {
            return;
        }
        box_.ensurePolished();  // the style sheet sets the labels' margins and least widths
        int longestRun = 0;  // beyond its label's least width: a word longer than the line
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
            if (!label->isHidden()) {
                longestRun =
                    std::max(longestRun, label->minimumSizeHint().width() - label->minimumWidth());
            }
        }
        QLayout* layout = box_.layout();
        layout->activate();
        // From the text alone, never from the box's last size: every fit of one text comes
        // to one size. None is narrower than the kit's alerts are.
        constexpr int narrowest = 420;
        int width = std::max({layout->totalSizeHint().width(),
                              layout->totalMinimumSize().width() + longestRun, narrowest});
        if (const QScreen* screen = box_.screen()) {
            width = std::min(width, screen->availableGeometry().width());
        }
        const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                       : layout->totalMinimumSize().height();
        if (box_.size() != QSize(width, height)) {
            box_.setFixedSize(width, height);
        }
    }

private:
    // The show event centres the box over its parent, but a box that is not visible keeps
    // a move to itself and its window is mapped where the window manager puts new windows
    // (jwm: the screen's top-left corner). The window is given the place the box took.
    void placeWindow() {
        if (QWindow* window = box_.windowHandle()) {
            window->setPosition(box_.geometry().topLeft());
        }
    }

    QMessageBox& box_;
};

// The box's fitter, once it is dressed.
WrapsText* wrapsOf(const QMessageBox& box) {
    return static_cast<WrapsText*>(
        box.findChild<QObject*>(QLatin1String(WrapsText::name), Qt::FindDirectChildrenOnly));
}

}  // namespace

QString breakable(const QString& text, int every) {
    constexpr QChar mayBreak(0x200B);
    QString result;
    result.reserve(text.size());
    // Counted and broken in characters as drawn: a break inside one would part an emoji's
    // halves or a vowel sign from its letter.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    int run = 0;
    for (qsizetype from = 0; from < text.size();) {
        qsizetype to = characters.toNextBoundary();
        if (to <= from) {
            to = text.size();
        }
        const QStringView character = QStringView(text).sliced(from, to - from);
        const bool space = character.front().isSpace() || character.front() == mayBreak;
        if (space) {
            run = 0;
        } else if (run == every) {
            result += mayBreak;
            run = 0;
        }
        run += space ? 0 : 1;
        result += character;
        from = to;
    }
    return result;
}

void sizeToShow(QMessageBox& box) {
    if (WrapsText* wraps = wrapsOf(box)) {
        wraps->size();
    }
}

void setText(QMessageBox& box, const QString& text) {
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        label->setAccessibleName({});  // the fit names it again if it breaks the new words
    }
    unsized(box, [&] { box.setText(text); });
    if (WrapsText* wraps = wrapsOf(box)) {
        wraps->fit();
    }
}

void dress(QMessageBox& box) {
    if (box.windowTitle().isEmpty()) {
        box.setWindowTitle(box.text());
    }
    box.setPalette(Ember::darkPalette());
    box.setFont(EmberFont::font(EmberFont::emberBody(13, EmberFont::BodyWeight::regular)));
    box.setStyleSheet(styleSheet());
    plainText(box);
    // Text buttons only: no stock picture beside the message nor on a button.
    box.setIcon(QMessageBox::NoIcon);
    for (QAbstractButton* button : box.buttons()) {
        button->setIcon({});
    }
    if (wrapsOf(box) == nullptr) {
        new WrapsText(box);
    }
}

}  // namespace kestrova::EmberAlert
