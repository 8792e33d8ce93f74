#include "ui/FilePicker.h"

#include <QAbstractFileIconProvider>
#include <QAbstractItemView>
#include <QDBusConnection>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QSplitter>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "platform/qt/PortalFileChooser.h"
#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/OverlayScrollBar.h"
#include "ui/SheetQueue.h"
#include "ui/Symbols.h"

namespace kestrova::FilePicker {

namespace {

using Mode = PortalFileChooser::Mode;

// The object that stands for an open picker among its parent's children.
const QString pickName = QStringLiteral("kestrova-file-pick");
// Runs while the desktop's chooser has had too little time to come up; a press after it
// gives up on a chooser that never came and shows the kit's own.
const QString patienceName = QStringLiteral("kestrova-portal-patience");
constexpr int portalPatienceMs = 5000;

struct Ask {
    Mode mode = Mode::openFile;
    QString title;
    QString nameFilter;
    QString proposedName;
    Chosen chosen;
};

// "JSON (*.json)" as the portal takes it: a name and its patterns.
std::pair<QString, QStringList> splitFilter(const QString& nameFilter) {
    static const QRegularExpression shape(QStringLiteral(R"(^\s*(.*?)\s*\(([^)]*)\)\s*$)"));
    const auto match = shape.match(nameFilter);
    if (!match.hasMatch()) {
        return {nameFilter, nameFilter.split(QLatin1Char(' '), Qt::SkipEmptyParts)};
    }
    return {match.captured(1), match.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts)};
}

// The portal places its chooser over this window; only X11 windows can be named so.
QString portalParent(QWidget* parent) {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        return {};
    }
    return QStringLiteral("x11:") + QString::number(quint64(parent->window()->winId()), 16);
}

// Where the next picker opens: the folder the last one was in, else the home folder,
// never the process's working folder.
QString& lastFolder() {
    static QString folder;
    return folder;
}

// Whether `folder` is a folder, told within a moment. It may lie on a mount that stopped
// answering since it was picked, where a look waits until the mount is cut: the look runs
// on a thread of its own, left to wait there, and no other look at it is sent meanwhile.
bool answersAsFolder(const QString& folder) {
    struct Look {
        QString folder;
        std::shared_future<bool> isDir;
    };
    static std::optional<Look> held;
    if (held && held->folder == folder &&
        held->isDir.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return false;
    }
    std::promise<bool> promise;
    Look look{folder, promise.get_future().share()};
    std::thread([folder, promise = std::move(promise)]() mutable {
        promise.set_value(QFileInfo(folder).isDir());
    }).detach();
    if (look.isDir.wait_for(std::chrono::milliseconds(300)) == std::future_status::ready) {
        held.reset();
        return look.isDir.get();
    }
    held = std::move(look);
    return false;
}

QString startFolder() {
    const QString last = lastFolder();
    return !last.isEmpty() && answersAsFolder(last) ? last : QDir::homePath();
}

// The list's columns fit their contents and the name takes the rest, so nothing is
// clipped and no sideways scroll bar shows.
void fitColumns(QFileDialog& dialog) {
    for (auto* view : dialog.findChildren<QTreeView*>()) {
        QHeaderView* header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setTextElideMode(Qt::ElideMiddle);
    }
}

// A folder or a file as the kit's line icons draw them: a plain outline in the muted ink.
// The file system model asks for icons from its own thread, so both are drawn once, here,
// and only handed out there.
class KitIcons final : public QAbstractFileIconProvider {
public:
    KitIcons() : folder_(draw(true)), file_(draw(false)) {}

    QIcon icon(IconType type) const override {
        return type == QAbstractFileIconProvider::File ? file_ : folder_;
    }
    QIcon icon(const QFileInfo& info) const override { return info.isDir() ? folder_ : file_; }

private:
    static QIcon draw(bool folder) {
        QIcon icon;
        for (const int side : {16, 24, 32}) {
            QPixmap picture(side * 2, side * 2);
            picture.setDevicePixelRatio(2);
            picture.fill(Qt::transparent);
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing);
            const double unit = side / 24.0;
            painter.scale(unit, unit);
            painter.setPen(QPen(Ember::muted(), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPath(folder ? folderShape() : fileShape());
            painter.end();
            icon.addPixmap(picture);
        }
        return icon;
    }

    static QPainterPath folderShape() {
        QPainterPath shape;
        shape.moveTo(3, 7);
        shape.lineTo(3, 18);
        shape.quadTo(3, 20, 5, 20);
        shape.lineTo(19, 20);
        shape.quadTo(21, 20, 21, 18);
        shape.lineTo(21, 9);
        shape.quadTo(21, 7, 19, 7);
        shape.lineTo(12, 7);
        shape.lineTo(10, 4);
        shape.lineTo(5, 4);
        shape.quadTo(3, 4, 3, 6);
        shape.closeSubpath();
        return shape;
    }

    static QPainterPath fileShape() {
        QPainterPath shape;
        shape.moveTo(6, 3);
        shape.lineTo(14, 3);
        shape.lineTo(19, 8);
        shape.lineTo(19, 19);
        shape.quadTo(19, 21, 17, 21);
        shape.lineTo(7, 21);
        shape.quadTo(5, 21, 5, 19);
        shape.lineTo(5, 5);
        shape.quadTo(5, 3, 7, 3);
        shape.moveTo(14, 3);
        shape.lineTo(14, 8);
        shape.lineTo(19, 8);
        return shape;
    }

    QIcon folder_;
    QIcon file_;
};

// The picker in the kit's dress: its line icons on the folders, files and the buttons above
// them, its type in every part, its thin scroll bar, and a places column as wide as its
// longest place.
void dress(QFileDialog& dialog) {
    static auto* icons = new KitIcons;  // shared by every dialog, never freed while one asks
    dialog.setIconProvider(icons);
    const QFont font = EmberFont::font(EmberFont::emberBody(13, EmberFont::BodyWeight::regular));
    dialog.setFont(font);
    for (QWidget* part : dialog.findChildren<QWidget*>()) {
        part->setFont(font);
    }
    const std::pair<const char*, const char*> buttons[] = {
        {"backButton", "chevron.left"},         {"forwardButton", "chevron.right"},
        {"toParentButton", "arrow.up.to.line"}, {"listModeButton", "square.grid.2x2"},
        {"detailModeButton", "list.bullet"},    {"newFolderButton", "plus"}};
    for (const auto& [name, symbol] : buttons) {
        if (auto* button = dialog.findChild<QAbstractButton*>(QLatin1String(name))) {
            button->setIcon(QIcon(QPixmap::fromImage(Symbols::image(
                symbol, 16, Ember::cream(), Symbols::Weight::medium, button->devicePixelRatioF()))));
        }
    }
    for (auto* view : dialog.findChildren<QAbstractItemView*>()) {
        auto* bar = new OverlayScrollBar(*view);
        bar->setFocusPolicy(Qt::NoFocus);  // the list itself scrolls from the keyboard
    }
    if (auto* places = dialog.findChild<QListView*>(QStringLiteral("sidebar"))) {
        const int wide = places->sizeHintForColumn(0) + 2 * places->frameWidth() + 12;
        places->setMinimumWidth(wide);
        if (auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"))) {
            const QList<int> sizes = splitter->sizes();
            if (sizes.size() == 2) {
                const int total = sizes[0] + sizes[1];
                splitter->setSizes({wide, std::max(0, total - wide)});
            }
        }
    }
}

// The pick is over: at once no longer found as open, so the next one may start.
void done(QObject* pick) {
    pick->setObjectName(QString());
    pick->deleteLater();
}

// The question is said once, inside the box; the frame names the program, and the bus
// still names the alert by its question.
void askReplace(QWidget* parent, const QString& path, const Chosen& chosen) {
    const QString question =
        QStringLiteral("\u201C%1\u201D already exists. Do you want to replace it?")
            .arg(QFileInfo(path).fileName());
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Kestrova"), question,
                                QMessageBox::NoButton, parent);
    box->setAccessibleName(question);
    auto* replace = box->addButton(QStringLiteral("Replace"), QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(QMessageBox::Cancel);
    QObject::connect(replace, &QAbstractButton::clicked, parent, [chosen, path] { chosen(path); });
    SheetQueue::alert(box);
}

// After the picker has closed and its own handlers have returned, so whatever the
// choice brings up stands over the parent, not over the picker on its way out.
void deliver(QWidget* parent, const Ask& ask, const QString& path, bool confirmReplace) {
    QMetaObject::invokeMethod(
        parent,
        [parent, ask, path, confirmReplace] {
            if (!parent->window()->isVisible()) {
                return;  // its sheet closed meanwhile: nobody is there to answer
            }
            if (confirmReplace && QFileInfo::exists(path)) {
                askReplace(parent, path, ask.chosen);
                return;
            }
            ask.chosen(path);
        },
        Qt::QueuedConnection);
}

// Qt's dialog, with every question it would ask in a loop of its own asked by the
// kit's alert instead, and no context menus (they run their own loop too).
class PickerDialog final : public QFileDialog {
public:
    PickerDialog(QWidget* parent, const Ask& ask) : QFileDialog(parent, ask.title), mode_(ask.mode) {
        setOption(QFileDialog::DontUseNativeDialog);
        setOption(QFileDialog::DontConfirmOverwrite);
        // Renaming, deleting and new folders answer failures in loops of their own.
        setOption(QFileDialog::ReadOnly);
        switch (ask.mode) {
            case Mode::saveFile:
                setAcceptMode(QFileDialog::AcceptSave);
                setNameFilter(ask.nameFilter);
                setDefaultSuffix(QFileInfo(ask.proposedName).suffix());
                selectFile(ask.proposedName);
                break;
            case Mode::openFile:
                setAcceptMode(QFileDialog::AcceptOpen);
                setFileMode(QFileDialog::ExistingFile);
                setNameFilter(ask.nameFilter);
                break;
            case Mode::folder:
                setFileMode(QFileDialog::Directory);
                setOption(QFileDialog::ShowDirsOnly);
                break;
        }
        setDirectory(startFolder());
        setPalette(Ember::darkPalette());
        for (auto* view : findChildren<QAbstractItemView*>()) {
            view->setContextMenuPolicy(Qt::NoContextMenu);
        }
        fitColumns(*this);
        dress(*this);
        // Room for a file name as long as a setup file's beside the places.
        resize(std::max(width(), 760), std::max(height(), 460));
        setWindowModality(Qt::WindowModal);
    }

    void accept() override {
        const QStringList files = selectedFiles();
        if (mode_ != Mode::saveFile && !files.isEmpty() && !QFileInfo::exists(files.constFirst())) {
            notFound(files.constFirst());
            return;
        }
        QFileDialog::accept();
    }

private:
    void notFound(const QString& path) {
        auto* box = new QMessageBox(
            QMessageBox::Warning, windowTitle(),
            QStringLiteral("\u201C%1\u201D was not found. Check the name and try again.")
                .arg(QFileInfo(path).fileName()),
            QMessageBox::Ok, this);
        SheetQueue::alert(box);
    }

    Mode mode_;
};

void openDialog(QWidget* parent, QObject* pick, const Ask& ask) {
    auto* dialog = new PickerDialog(parent, ask);
    QObject::connect(dialog, &QDialog::finished, parent, [parent, pick, dialog, ask](int result) {
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted) {
            lastFolder() = dialog->directory().absolutePath();
        }
        // Qt's next dialog would first open where this one was, looking at it on this
        // thread before startFolder() has its say.
        dialog->setDirectory(QDir::homePath());
        dialog->deleteLater();
        done(pick);
        if (result == QDialog::Accepted && !files.isEmpty() && !files.constFirst().isEmpty()) {
            deliver(parent, ask, files.constFirst(), ask.mode == Mode::saveFile);
        }
    });
    // Gone with its parent before it closed: no picker stands for it any more.
    QObject::connect(dialog, &QObject::destroyed, pick, [pick] { done(pick); });
    // Queued like every sheet: never beside a question already up over its window.
    SheetQueue::present(dialog);
}

// The desktop's chooser is another program's window, out of the sheet queue's reach: it
// is asked for only once no sheet or alert stands over the parent's window, as a sheet
// would wait its turn. Ends with `pick`, so a parent closed meanwhile asks nothing.
void whenNothingStandsOver(QWidget* parent, QObject* pick, const std::function<void()>& go) {
    QDialog* up = SheetQueue::front(parent->window());
    if (up == nullptr) {
        go();
        return;
    }
    auto once = std::make_shared<bool>(false);
    const auto again = [parent, pick, go, once] {
        if (std::exchange(*once, true)) {
            return;
        }
        QMetaObject::invokeMethod(
            pick, [parent, pick, go] { whenNothingStandsOver(parent, pick, go); }, Qt::QueuedConnection);
    };
    QObject::connect(up, &QDialog::finished, pick, again);
    QObject::connect(up, &QObject::destroyed, pick, again);
}

// The desktop's chooser answered with something that is no file here: said, not dropped.
void notAFile(QWidget* parent, const QString& title, const QString& answered) {
    if (!parent->window()->isVisible()) {
        return;
    }
    auto* box = new QMessageBox(
        QMessageBox::Warning, title,
        QStringLiteral("The file chooser answered \u201C%1\u201D, which is not a file on this "
                       "computer. Nothing was opened or saved; choose again.")
            .arg(answered),
        QMessageBox::Ok, parent);
    SheetQueue::alert(box);
}

void askPortal(QWidget* parent, QObject* pick, const Ask& ask) {
    const auto [filterName, patterns] = splitFilter(ask.nameFilter);
    auto* portal = new PortalFileChooser(
        QDBusConnection::sessionBus(),
        {ask.mode, portalParent(parent), ask.title, filterName, patterns, ask.proposedName},
        [parent, pick, ask](PortalFileChooser::Outcome outcome, const QString& path) {
            delete pick->findChild<QTimer*>(patienceName, Qt::FindDirectChildrenOnly);  // answered
            switch (outcome) {
                case PortalFileChooser::Outcome::chosen:
                    done(pick);
                    deliver(parent, ask, path, false);  // the desktop's chooser asked itself
                    return;
                case PortalFileChooser::Outcome::cancelled:
                    done(pick);
                    return;
                case PortalFileChooser::Outcome::unavailable:
                    openDialog(parent, pick, ask);
                    return;
                case PortalFileChooser::Outcome::notAFile:
                    done(pick);
                    notAFile(parent, ask.title, path);
                    return;
            }
        },
        pick);
    auto* patience = new QTimer(pick);
    patience->setObjectName(patienceName);
    patience->setSingleShot(true);
    patience->start(portalPatienceMs);
    portal->start();
}

// Asked again while the desktop's chooser has long left its question unanswered: it may
// never have come up (a portal whose chooser hangs), so its question is closed and the
// kit's own picker asks this one.
void askPastAPortal(QWidget* parent, QObject* open, const Ask& ask) {
    auto* portal = open->findChild<PortalFileChooser*>(QString(), Qt::FindDirectChildrenOnly);
    auto* patience = open->findChild<QTimer*>(patienceName, Qt::FindDirectChildrenOnly);
    if (portal == nullptr || patience == nullptr || patience->isActive()) {
        return;
    }
    delete patience;
    delete portal;  // closes its question
    openDialog(parent, open, ask);
}

void pick(QWidget* parent, Ask ask) {
    if (auto* open = parent->findChild<QObject*>(pickName, Qt::FindDirectChildrenOnly)) {
        askPastAPortal(parent, open, ask);
        return;
    }
    auto* pick = new QObject(parent);
    pick->setObjectName(pickName);
    whenNothingStandsOver(parent, pick, [parent, pick, ask] { askPortal(parent, pick, ask); });
}

}  // namespace

void saveFile(QWidget* parent, const QString& title, const QString& nameFilter,
              const QString& proposedName, Chosen chosen) {
    pick(parent, {Mode::saveFile, title, nameFilter, proposedName, std::move(chosen)});
}

void openFile(QWidget* parent, const QString& title, const QString& nameFilter, Chosen chosen) {
    pick(parent, {Mode::openFile, title, nameFilter, {}, std::move(chosen)});
}

void folder(QWidget* parent, const QString& title, Chosen chosen) {
    pick(parent, {Mode::folder, title, {}, {}, std::move(chosen)});
}

bool isOpen(const QWidget* parent) {
    return parent->findChild<QObject*>(pickName, Qt::FindDirectChildrenOnly) != nullptr;
}

}  // namespace kestrova::FilePicker
