#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

namespace kestrova {

// One question to the desktop's own file chooser through the XDG desktop portal. Every
// call is asynchronous: the program goes on while the chooser is up. Where no portal
// answers, it offers no chooser of the kind asked, or it does not take the question within a
// few seconds, the answer is `unavailable` and the caller shows a chooser of its own. Destroyed while the chooser is up, it closes it.
class PortalFileChooser final : public QObject {
    Q_OBJECT

public:
    enum class Mode { saveFile, openFile, folder };
    // notAFile: the chooser answered with something that names no file here (the path
    // given is what it answered).
    enum class Outcome { chosen, cancelled, unavailable, notAFile };

    struct Question {
        Mode mode = Mode::openFile;
        QString parentWindow;  // "x11:<hex id>", or empty
        QString title;
        QString filterName;     // e.g. "JSON"
        QStringList patterns;   // e.g. "*.json"
        QString proposedName;   // saving only
    };
    using Answer = std::function<void(Outcome outcome, const QString& path)>;

    PortalFileChooser(QDBusConnection bus, Question question, Answer answer,
                      QObject* parent = nullptr);
    ~PortalFileChooser() override;

    // Asks the portal; the answer comes once, later, unless this goes first.
    void start();

private slots:
    void onResponse(uint response, const QVariantMap& results);

private:
    void ask();
    void listen(const QString& handle);
    void close(const QString& handle);
    void finish(Outcome outcome, const QString& path = {});

    QDBusConnection bus_;
    Question question_;
    Answer answer_;
    QString handle_;  // the request's object while the chooser is up
    bool finished_ = false;
};

}  // namespace kestrova
