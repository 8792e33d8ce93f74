// The release notes built into the program, and the file layer that reads them.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>
#include <vector>

#include "../QtApplication.h"
#include "app/notes/BundledNotes.h"
#include "app/notes/ResourceFileSource.h"
#include "core/BuildSettings.h"

namespace kestrova::app {
namespace {
namespace bundlednotestest {

// Any logged line counts as a failure, so the built-in notes must be read without a complaint and
// must include an entry for the running version.
TEST(BundledNotes, TheProgramCarriesItsNotesAndTheRunningVersionIsAmongThem) {
    testing::ensureApplication();
    std::vector<std::string> logged;
    const auto& releases =
        BundledNotes::releases([&](std::string_view line) { logged.emplace_back(line); });
    // The message after the check is evaluated only when the check fails, so front() is never
    // called on an empty vector.
    EXPECT_TRUE(logged.empty()) << logged.front();
    ASSERT_FALSE(releases.empty());
    const auto running = ReleaseNotes::bundleVersion(BuildSettings::shortVersion());
    EXPECT_TRUE(ReleaseNotes::bundleRelease(releases, running))
        << "no notes for " << BuildSettings::shortVersion();
}

TEST(ResourceFileSource, ReadsResourcesAndFilesWithinTheLimit) {
    testing::ensureApplication();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string file = folder.filePath(QStringLiteral("notes.json")).toStdString();
    {
        // The inner scope destroys the QFile, which closes it and flushes its bytes before the
        // source reads the path.
        QFile out(QString::fromStdString(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("{\"versions\": []}");
    }
    const ResourceFileSource source;
    // Gives nullopt for a refused size as well as a failed read, so the cases below that need to
    // tell them apart inspect the variant directly.
    const auto bytes = [&](const std::string& path, std::int64_t limit) {
        const auto contents = source.read(path, limit);
        const auto* read = std::get_if<FileContents::Bytes>(&contents.value);
        return read ? std::optional(read->data) : std::nullopt;
    };
    EXPECT_EQ(bytes(file, 100), "{\"versions\": []}");
    EXPECT_TRUE(bytes(BundledNotes::path, ReleaseNotes::largestFileBytes));

    // The file holds 16 bytes and the limit is 4: the result carries the file's full size, not the
    // limit.
    const auto tooLong = source.read(file, 4);
    ASSERT_TRUE(std::holds_alternative<FileContents::TooLong>(tooLong.value));
    EXPECT_EQ(std::get<FileContents::TooLong>(tooLong.value).size, 16);
    EXPECT_TRUE(std::holds_alternative<FileContents::Failed>(
        source.read(folder.filePath(QStringLiteral("missing")).toStdString(), 100).value));
    // A directory exists but has no contents to read, so it must fail like a missing file rather
    // than come back empty.
    EXPECT_TRUE(
        std::holds_alternative<FileContents::Failed>(source.read(folder.path().toStdString(), 100).value));
}

}  // namespace bundlednotestest
}  // namespace
}  // namespace kestrova::app
