// The lines the engine builds for the room's panes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "EngineLines.h"
#include "common/GbkText.h"

using namespace engine;

namespace {

// Fixed folder prefixes, so the expected HTML below can be written out literally instead of built
// from the file system.
const PictureFolders kFolders{"/app/Emotions/", "/app/VIPEmotions/", "/app/Seal/", "/app/Dat/"};

}  // namespace

// Each code takes exactly three digits and shows the picture numbered one hundred less: "\e1234"
// reads 123, shows Emotions/23.gif and leaves "4" as text. Lowercase e uses the Emotions folder
// and uppercase E the VIPEmotions folder. 100, 099, two digits or a non-digit stay as typed.
TEST(EngineLines, EmoticonCodesExpandLikeTheEditorWritesThem) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"\\e101", "<img src=\"/app/Emotions/1.gif\">"},
        {"\\e100 \\e099", "\\e100 \\e099"},
        {"\\E105", "<img src=\"/app/VIPEmotions/5.gif\">"},
        {"x\\e10", "x\\e10"},
        {"a\\e102b\\E203c",
         "a<img src=\"/app/Emotions/2.gif\">b<img src=\"/app/VIPEmotions/103.gif\">c"},
        {"\\e1234", "<img src=\"/app/Emotions/23.gif\">4"},
        {"\\e1x5", "\\e1x5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandEmotionCodes(c.in, kFolders), c.out) << c.in;
}

TEST(EngineLines, ChatLinesEscapeNicknamesAndDefuseBodies) {
    LineUser from{7, "<b>\"x\"</b>", 1, 100, 1017};
    LineUser all{0, "", 0, 0, 0};
    // The recipient has id 0 with an empty nickname, so this is a public line to everybody. The
    // body holds markup and an emoticon code.
    std::string line = ChatLine(from, all, false, false, "<script>1</script>\\e101", kFolders);
    EXPECT_EQ(line.find("<b>"), std::string::npos);
    EXPECT_EQ(line.find("<script>"), std::string::npos);
    // Quotes and angle brackets in the nickname are escaped inside the link target as well as in
    // the shown name.
    EXPECT_NE(line.find("href=\"id:7:&lt;b&gt;&quot;x&quot;&lt;/b&gt;\" class=\"nickrgb\""),
              std::string::npos);
    EXPECT_NE(line.find("(7)</a>"), std::string::npos);
    // The sender's last field, 1017, is expected to show as Seal/17.png.
    EXPECT_NE(line.find("<img src=\"/app/Seal/17.png\">"), std::string::npos);
    EXPECT_NE(line.find(Utf8ToGbk(" 对 大家 ")), std::string::npos);
    EXPECT_NE(line.find("<img src=\"/app/Emotions/1.gif\">"), std::string::npos);

    LineUser to{9, "bob", 1, 100, 0};
    // In a whisper the body's FONT tag is expected to survive unchanged, while the script tag in
    // the public line above did not.
    std::string whisper = ChatLine(from, to, true, false, "<FONT STYLE=\"c\">hi</FONT>", kFolders);
    EXPECT_NE(whisper.find("class=\"red\""), std::string::npos);
    EXPECT_NE(whisper.find(Utf8ToGbk(" 悄悄说: ")), std::string::npos);
    EXPECT_NE(whisper.find("<a href=\"id:9:bob\" class=\"red\">bob</a>"), std::string::npos);
    EXPECT_NE(whisper.find("<FONT STYLE=\"c\">hi</FONT>"), std::string::npos);
    // The addressee's seal key 0 shows no seal.
    EXPECT_EQ(whisper.find("Seal/0.png"), std::string::npos);
}

TEST(EngineLines, BadgesNeedTheirPicture) {
    // The process id keeps parallel runs from sharing a folder. Only 50.gif and 1050.gif exist in
    // it.
    auto dir = std::filesystem::temp_directory_path() / ("badges-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Dat");
    for (const char* f : {"50.gif", "1050.gif"})
        std::ofstream(dir / "Dat" / f) << "GIF";
    PictureFolders folders = PictureFolders::Under(dir.string() + "/");
    std::string dat = dir.string() + "/Dat/";
    // The first number wins when its picture exists. Otherwise the second is tried, and an empty
    // string comes back when neither file is there (1095, and 49 with 100).
    EXPECT_EQ(BadgeImageHtml(50, 1050, folders), "<img src=\"" + dat + "50.gif\">");
    EXPECT_EQ(BadgeImageHtml(0, 1050, folders), "<img src=\"" + dat + "1050.gif\">");
    EXPECT_EQ(BadgeImageHtml(0, 1095, folders), "");
    EXPECT_EQ(BadgeImageHtml(49, 100, folders), "");  // no picture for 49 here
    std::filesystem::remove_all(dir);
}

TEST(EngineLines, GreetingTakesItsStyleAndConsentLinksSitInTheActionElement) {
    // The text before {style} becomes the escaped body. After it come the style, with the quote
    // and angle brackets dropped, giving "color:redx".
    EXPECT_EQ(GreetingLine("hi <all>{style}color:red\"><x"),
              "<FONT STYLE=\"color:redx\">hi &lt;all&gt;</FONT>");
    EXPECT_EQ(GreetingLine("plain"), "<FONT STYLE=\"\">plain</FONT>");
    // The id 42 names the wrapping element and both links, and the name's markup is escaped away.
    std::string ask = ConsentLine(42, "<u>n");
    EXPECT_EQ(ask.rfind("<SPAN id=\"action_42\">", 0), 0u);
    EXPECT_NE(ask.find("<a href=\"rm:agree_42\">"), std::string::npos);
    EXPECT_NE(ask.find("<a href=\"rm:refuse_42\">"), std::string::npos);
    EXPECT_EQ(ask.find("<u>"), std::string::npos);
}

TEST(EngineLines, GiftLinesNameBothPartiesWithUnitAndEscapeTheMessage) {
    LineUser from{7, "<a>", 1, 100, 0};
    LineUser to{8, "b", 1, 100, 0};
    GiftLineParts gift;
    gift.count = 3;
    gift.unit = Utf8ToGbk("朵");
    gift.name = Utf8ToGbk("玫瑰");
    gift.message = "<script>";
    // With top set the line carries the extra wording checked below. Setting world together with
    // roomId adds "[1003]".
    gift.top = true;
    const std::string line = GiftLine(from, to, gift, kFolders);
    EXPECT_EQ(line.find("<a>"), std::string::npos);
    EXPECT_EQ(line.find("<script>"), std::string::npos);
    EXPECT_NE(line.find(Utf8ToGbk(" 3朵玫瑰")), std::string::npos);
    EXPECT_NE(line.find(Utf8ToGbk("最贵重")), std::string::npos);
    EXPECT_NE(line.find("id:8:b"), std::string::npos);
    gift.world = true;
    gift.roomId = 1003;
    EXPECT_NE(GiftLine(from, to, gift, kFolders).find("[1003]"), std::string::npos);
}
