/*
 * Tests TSkinData, which loads a compressed resource file holding skin.qss plus pictures and
 * mounts it under a root so that paths like ":/skin1/panel_gift.png" resolve. The loaded style
 * sheet goes either to the whole application or to a single widget, and Clear unmounts the file
 * again. The tests also check that SetSkinName styles a widget that was already polished, and that
 * failed loads leave the existing look alone. The fixture clears the application style sheet
 * before and after each test.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include "ResourceTestSupport.h"
#include "foundation/SkinData.h"

namespace {

class SkinDataTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TestApplication().setStyleSheet(QString());
        ASSERT_TRUE(folder_.isValid());
    }
    void TearDown() override { TestApplication().setStyleSheet(QString()); }

    // Packs the sheet together with a 4×4 blue PNG named panel_gift.png. EXPECT is used instead of
    // ASSERT because gtest's ASSERT macros only work in functions that return void.
    std::string BuildSkin(const QByteArray& sheet) {
        ResourcePack pack;
        pack.Add("skin.qss", sheet);
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        pack.Add("panel_gift.png", Encode(picture, "PNG"));
        const QString file = folder_.filePath("skin1.skn");
        EXPECT_TRUE(pack.Build(file));
        return file.toStdString();
    }

    QTemporaryDir folder_;
};

TEST_F(SkinDataTest, LoadedSkinStylesNamedWidgetsAndItsPicturesResolve) {
    // The first rule matches on the dynamic "skin" property and the second on the object name, so
    // both ways of choosing widgets are covered.
    const QByteArray sheet =
        "*[skin=\"panel_gift\"] { background-color: rgb(1, 2, 3); }\n"
        "#pictured { border-image: url(:/skin1/panel_gift.png); }\n";
    TSkinData skin;
    ASSERT_TRUE(skin.LoadFromFile(BuildSkin(sheet), "/skin1"));
    EXPECT_FALSE(skin.IsEmpty());
    EXPECT_EQ(skin.StyleSheet(), QString::fromUtf8(sheet));
    // Each pack entry is mounted under the root passed to LoadFromFile.
    EXPECT_TRUE(QFile::exists(":/skin1/panel_gift.png"));

    skin.ApplyToApplication();
    EXPECT_EQ(TestApplication().styleSheet(), QString::fromUtf8(sheet));

    // The name is given after the widget was styled: it only takes effect
    // because SetSkinName polishes again.
    QLabel plain;
    QLabel named;
    plain.resize(8, 8);
    named.resize(8, 8);
    // Both labels are polished before the name is set, so without a second polish the named label
    // would keep its plain look.
    plain.ensurePolished();
    named.ensurePolished();
    SetSkinName(&named, "panel_gift");
    EXPECT_EQ(named.property("skin").toString(), "panel_gift");
    // (4, 4) lies inside the 8×8 label, so it shows the background colour and not an edge.
    EXPECT_EQ(named.grab().toImage().pixel(4, 4), qRgb(1, 2, 3));
    EXPECT_NE(plain.grab().toImage().pixel(4, 4), qRgb(1, 2, 3));

    skin.Clear();
    // After Clear the root is unmounted and its files no longer resolve.
    EXPECT_FALSE(QFile::exists(":/skin1/panel_gift.png"));
}

TEST_F(SkinDataTest, SkinForOneWindowStaysOffTheApplication) {
    TSkinData skin;
    ASSERT_TRUE(skin.LoadFromFile(BuildSkin("QFrame { color: red; }"), "/skin2"));
    QLabel frame;
    // ApplyTo sets the sheet on this widget only; the application sheet has to stay empty.
    skin.ApplyTo(&frame);
    EXPECT_EQ(frame.styleSheet(), "QFrame { color: red; }");
    EXPECT_TRUE(TestApplication().styleSheet().isEmpty());
}

TEST_F(SkinDataTest, MissingOrUnusableFileLeavesTheDefaultLook) {
    // A sheet that is already set must survive every failed load and every apply of an empty skin.
    TestApplication().setStyleSheet("QLabel { color: green; }");
    TSkinData skin;
    EXPECT_FALSE(skin.LoadFromFile(folder_.filePath("none.skn").toStdString(), "/skin1"));
    EXPECT_TRUE(skin.IsEmpty());

    // A resource file without a style sheet is no skin either.
    ResourcePack pack;
    pack.Add("other.txt", "x");
    ASSERT_TRUE(pack.Build(folder_.filePath("nosheet.skn")));
    EXPECT_FALSE(skin.LoadFromFile(folder_.filePath("nosheet.skn").toStdString(), "/skin1"));
    EXPECT_TRUE(skin.IsEmpty());
    // A rejected file is not left mounted under the root.
    EXPECT_FALSE(QFile::exists(":/skin1/other.txt"));

    skin.ApplyToApplication();
    QLabel label;
    skin.ApplyTo(&label);
    EXPECT_EQ(TestApplication().styleSheet(), "QLabel { color: green; }");
    EXPECT_TRUE(label.styleSheet().isEmpty());
}

}  // namespace
