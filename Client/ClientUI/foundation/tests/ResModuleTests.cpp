/*
 * Checks that building a TgResModule over a program folder fills the shared globals, opens the
 * resource reader, applies the skin, reads the filter words and loads the image lists, and that
 * leaving its scope undoes this. The fixture writes a compressed pack with ResourcePack into a
 * temporary folder. Around each test it resets the catalogue hooks, the application style sheet
 * and the global lists. The hooks record when catalogues are created and destroyed relative to
 * ResDll. The cases cover a full folder, an empty folder and a creation hook that throws.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "ResourceTestSupport.h"
#include "common/GbkText.h"
#include "foundation/APIUtils.h"
#include "foundation/Globals.h"
#include "foundation/ResModule.h"

namespace {

// A strip of `frames` solid 16×16 frames of the given colours.
QImage Strip(const std::vector<QRgb>& colours, int size = 16) {
    // The strip is one row of frames, so its width is size times the frame count: two colours at
    // size 16 give a 32×16 image.
    QImage image(size * static_cast<int>(colours.size()), size, QImage::Format_RGB32);
    for (int i = 0; i < static_cast<int>(colours.size()); ++i) {
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                // Frame i covers columns i*size up to i*size+size-1; at size 16, frame 1 covers x
                // from 16 to 31.
                image.setPixel(i * size + x, y, colours[static_cast<std::size_t>(i)]);
            }
        }
    }
    return image;
}

// Paints a frame's centre pixel, which keeps its colour (the corner is the
// transparent colour).
QRgb Centre(const TImageList& list, int i) {
    // For 16×16 frames this samples (8, 8), well away from the bottom-left pixel that BuildPack
    // paints white.
    return list.Image(i).pixel(list.Width() / 2, list.Height() / 2);
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // If the file cannot be opened, the stream yields no characters and the result is an empty
    // string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ResModuleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The style sheet belongs to the one shared application, so it is cleared before and after
        // each test to keep one test's skin out of the next.
        TestApplication().setStyleSheet(QString());
        ASSERT_TRUE(folder_.isValid());
        dir_ = folder_.path().toStdString() + "/";
        // Empty hooks make sure no callback left over from an earlier test records steps or
        // throws.
        TgResModule::SetCatalogueHooks({}, {});
    }
    void TearDown() override {
        TgResModule::SetCatalogueHooks({}, {});
        TestApplication().setStyleSheet(QString());
        // AppDir and FilterWords are globals that the module fills, so clearing them lets each
        // test start from empty values.
        AppDir.clear();
        FilterWords.clear();
    }

    // Strips whose frames have a white border pixel at the bottom left, so
    // white is each frame's transparent colour and the centre is kept.
    void BuildPack() {
        ResourcePack pack;
        auto framed = [](std::vector<QRgb> colours, int size) {
            QImage strip = Strip(colours, size);
            for (int i = 0; i < static_cast<int>(colours.size()); ++i) {
                // (i*size, size-1) is the bottom-left pixel of frame i; at size 16, frame 1 gets
                // white at (16, 15).
                strip.setPixel(i * size, size - 1, qRgb(255, 255, 255));
            }
            return Encode(strip, "BMP");
        };
        pack.Add("BMP/UserLevel", framed({qRgb(200, 0, 0), qRgb(201, 0, 0)}, 16));
        pack.Add("BMP/UserOrder", framed({qRgb(0, 200, 0), qRgb(0, 201, 0), qRgb(0, 202, 0)}, 16));
        pack.Add("BMP/MicroType", framed({qRgb(1, 1, 1), qRgb(2, 2, 2)}, 16));
        // The head frames are 60 pixels square, and the first test expects FaceList to hold 2 of
        // them.
        pack.Add("BMP/UserHead", framed({qRgb(3, 3, 3), qRgb(4, 4, 4)}, 60));
        // A single 42×42 frame is stretched to 84×41; the first test expects imgLstNavigation to
        // hold 2 entries from this one picture.
        QImage navigation = Strip({qRgb(5, 5, 5)}, 42).scaled(84, 41);
        pack.Add("BMP/HallNavigation", Encode(navigation, "BMP"));
        pack.Add("PNG/UserListBadge", Encode(Strip({qRgb(6, 6, 6)}, 12), "PNG"));
        // The pack is written as ResModule.rcc at the root of the program folder;
        // ResDll->IsLoaded() in the first test depends on this file being there.
        ASSERT_TRUE(pack.Build(QString::fromStdString(dir_ + "ResModule.rcc")));
    }

    void WriteFile(const std::string& relative, const std::string& bytes) {
        // section('/', 0, -2) drops the last path component, so only the containing folders are
        // created; "SkinRes/Default/x" creates dir_ + "SkinRes/Default".
        QDir().mkpath(QString::fromStdString(dir_ + relative).section('/', 0, -2));
        std::ofstream(dir_ + relative, std::ios::binary) << bytes;
    }

    QTemporaryDir folder_;
    std::string dir_;
};

TEST_F(ResModuleTest, CreationSetsUpTheProgramFolderInOrder) {
    BuildPack();
    ResourcePack skin;
    skin.Add("skin.qss", "QWidget { color: rgb(9, 9, 9); }");
    QDir().mkpath(QString::fromStdString(dir_ + "SkinRes/Default"));
    ASSERT_TRUE(skin.Build(QString::fromStdString(dir_ + "SkinRes/Default/skin1.skn")));
    const std::string gbkWord = Utf8ToGbk("脏话");
    // CRLF line ends plus an empty middle line; the expected list drops the CR characters and the
    // empty line and keeps the GBK bytes unchanged.
    WriteFile("Filter.txt", "first\r\n\r\n" + gbkWord + "\r\nlast");

    std::vector<std::string> steps;
    // The destroy hook checks ResDll at the moment it runs, so the string it records shows whether
    // the catalogues went after the resource reader was released or before it.
    TgResModule::SetCatalogueHooks(
        [&] { steps.push_back("create catalogues"); },
        [&] { steps.push_back(ResDll == nullptr ? "destroy after reader" : "destroy before"); });
    // A non-zero value lets the test see that the constructor resets it to 0.
    UserLineType = 7;
    {
        TgResModule module(dir_);
        EXPECT_EQ(gResModule, &module);
        EXPECT_EQ(UserLineType, 0);
        EXPECT_EQ(AppDir, dir_);
        ASSERT_NE(ResDll, nullptr);
        EXPECT_TRUE(ResDll->IsLoaded());
        EXPECT_EQ(TestApplication().styleSheet(), "QWidget { color: rgb(9, 9, 9); }");
        EXPECT_TRUE(module.skinData2.IsEmpty());
        EXPECT_EQ(steps, std::vector<std::string>{"create catalogues"});
        EXPECT_EQ(FilterWords, (std::vector<std::string>{"first", gbkWord, "last"}));

        // Level icons first, the order icons after them.
        ASSERT_EQ(module.imgLstUserOrder.Count(), 5);
        // Two level frames come first, then three order frames, which is five entries, each
        // checked by the colour at its centre.
        const std::vector<QRgb> order = {qRgb(200, 0, 0), qRgb(201, 0, 0), qRgb(0, 200, 0),
                                         qRgb(0, 201, 0), qRgb(0, 202, 0)};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(Centre(module.imgLstUserOrder, i), order[static_cast<std::size_t>(i)]);
        }
        EXPECT_EQ(module.imgLstMicro.Count(), 2);
        EXPECT_EQ(module.FaceList.Count(), 2);
        EXPECT_EQ(module.imgLstNavigation.Count(), 2);
        // The background colour is not set by the pack; the test expects the module to give
        // FaceList this fixed colour.
        EXPECT_EQ(module.FaceList.BkColor(), QColor(255, 255, 225));
        EXPECT_EQ(module.imgSeal.Width(), 65);
        EXPECT_EQ(module.PngSeal.Height(), 22);
        EXPECT_EQ(module.pngUserList.size(), QSize(12, 12));
    }
    // Once the module's scope ends, both globals are back to null.
    EXPECT_EQ(gResModule, nullptr);
    EXPECT_EQ(ResDll, nullptr);
    EXPECT_EQ(steps, (std::vector<std::string>{"create catalogues", "destroy after reader"}));
}

TEST_F(ResModuleTest, EmptyProgramFolderGivesEmptyListsAndNoSkin) {
    // A stale entry shows that the module empties FilterWords even when there is no Filter.txt.
    FilterWords = {"stale"};
    // A path without the trailing slash still gives an AppDir ending in "/".
    TgResModule module(dir_.substr(0, dir_.size() - 1));  // trailing "/" is added
    EXPECT_EQ(AppDir, dir_);
    // ResDll is created even with no pack present, so it is dereferenced here without a null check
    // and reports not loaded.
    EXPECT_FALSE(ResDll->IsLoaded());
    EXPECT_TRUE(FilterWords.empty());
    EXPECT_EQ(module.imgLstUserOrder.Count(), 0);
    EXPECT_EQ(module.FaceList.Count(), 0);
    EXPECT_TRUE(module.skinData1.IsEmpty());
    EXPECT_TRUE(TestApplication().styleSheet().isEmpty());
}

TEST_F(ResModuleTest, FailingStepIsLoggedAndLeavesTheLaterStepsUndone) {
    BuildPack();
    WriteFile("Filter.txt", "word\r\n");
    bool destroyed = false;
    // The first hook throws, so catalogue creation fails; the later steps, filter words and image
    // lists, must stay empty.
    TgResModule::SetCatalogueHooks([] { throw std::runtime_error("catalogue file damaged"); },
                                   [&] { destroyed = true; });
    {
        TgResModule module(dir_);
        EXPECT_TRUE(FilterWords.empty());
        EXPECT_EQ(module.imgLstUserOrder.Count(), 0);
        // The exception text must appear in the log file that LogFilePath names for the current
        // time.
        EXPECT_NE(ReadAll(LogFilePath(QDateTime::currentDateTime())).find("catalogue file damaged"),
                  std::string::npos);
    }
    // What was never created is not destroyed.
    EXPECT_FALSE(destroyed);
}

}  // namespace
