// Every symbol name written in the program's source is one the kit can draw: a name
// missing from the table draws nothing, and the mark it stood for is simply gone.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <set>
#include <string>

#include "ui/Symbols.h"

namespace kestrova {
namespace {
namespace symbolnamestest {

QString sourceRoot() {
    return QStringLiteral(KESTROVA_TEST_DATA_DIR "/../../src");
}

// The names in the source: the words in quotes inside a call to Symbols::paint or
// Symbols::image, those on a line that speaks of a symbol (the tables of names the
// screens pass on), and the first word of a braced value returned (a banner's symbol,
// its text and tone, chosen as the program runs).
std::set<std::string> namesInSource() {
    static const QRegularExpression call(QStringLiteral(R"re(Symbols::(?:paint|image)\(([^;]*);)re"));
    static const QRegularExpression line(QStringLiteral(R"re([^\n]*(?:[Ss]ymbol|systemImage)[^\n]*)re"));
    static const QRegularExpression returned(QStringLiteral(R"re(return\s*\{\s*"[^"]*")re"));
    static const QRegularExpression word(QStringLiteral(R"re("([a-z][a-z0-9]*(?:\.[a-z0-9]+)*)")re"));
    std::set<std::string> names;
    QDirIterator files(sourceRoot(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.endsWith(QStringLiteral("ui/Symbols.cpp"))) {
            continue;  // the table itself
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << path.toStdString();
            continue;
        }
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpression* pattern : {&call, &line, &returned}) {
            for (auto found = pattern->globalMatch(text); found.hasNext();) {
                const QString piece = found.next().captured(0);
                for (auto quoted = word.globalMatch(piece); quoted.hasNext();) {
                    names.insert(quoted.next().captured(1).toStdString());
                }
            }
        }
    }
    return names;
}

TEST(SymbolNames, EveryNameTheSourceAsksForIsInTheTable) {
    const std::set<std::string> names = namesInSource();
    // The scan found the program's symbols, not nothing.
    EXPECT_GT(names.size(), 15u);
    EXPECT_TRUE(names.count("circle"));
    EXPECT_TRUE(names.count("textformat"));  // a banner's, returned with its text
    for (const std::string& name : names) {
        EXPECT_FALSE(Symbols::fileFor(name).empty()) << '"' << name << "\" is not in the table";
    }
}

TEST(SymbolNames, EveryTableFileIsBundled) {
    for (const Symbols::Entry& entry : Symbols::table()) {
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/kestrova/icons/") +
                                  QString::fromUtf8(entry.file.data(), qsizetype(entry.file.size()))))
            << entry.file;
    }
}

}  // namespace symbolnamestest
}  // namespace
}  // namespace kestrova
