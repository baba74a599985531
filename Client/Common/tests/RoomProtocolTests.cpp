/*
 * Checks the room record encoder and decoder against byte layouts built by hand. A record is a
 * little-endian 16-bit code, fixed-width little-endian integers, and strings written as a 16-bit
 * length, the bytes and a zero. Decoding must use the record exactly and refuse any deviation.
 * Writers cut overlong text without splitting a GBK character, and fixed-size blobs round-trip
 * byte for byte. Dispatch routes a record to the handler by its code within one record list, and
 * SanitizeBody lets only FONT runs through.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "common/RoomProtocol.h"

using namespace room;

namespace {

// Low byte first: 120 becomes the bytes 0x78 0x00.
std::string Le16(std::uint16_t v) {
    return {char(v & 0xFF), char(v >> 8)};
}
std::string Le32(std::uint32_t v) {
    return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}
// "bob" becomes 03 00 'b' 'o' 'b' 00, since the length excludes the terminating zero.
std::string Str(std::string_view s) {
    return Le16(std::uint16_t(s.size())) + std::string(s) + '\0';
}

// A chat request built by hand, so the decoder is checked against the
// documented layout and not only against its own encoder.
std::string ChatRecord(std::string body, std::uint8_t whisper = 1) {
    // Code 120, target user 7, nick "bob", the whisper flag and a zero byte come first. The body
    // follows, already framed by the caller, usually with Str.
    return Le16(120) + Le32(7) + Str("bob") + char(whisper) + char(0) + body;
}

}  // namespace

TEST(RoomProtocol, ChatRequestMatchesTheDocumentedLayout) {
    ChatReq req;
    req.toUser = 7;
    req.toNick = "bob";
    req.whisper = 1;
    req.body = "<FONT STYLE=\"x\">hi</FONT>";
    EXPECT_EQ(Encode(req), ChatRecord(Str(req.body)));

    ChatReq back;
    ASSERT_TRUE(Decode(ChatRecord(Str(req.body)), back));
    EXPECT_EQ(back.toUser, 7);
    EXPECT_EQ(back.toNick, "bob");
    EXPECT_EQ(back.whisper, 1);
    EXPECT_EQ(back.autoReply, 0);
    EXPECT_EQ(back.body, req.body);
}

// "terminator replaced" shows the zero is checked, not just skipped. "embedded zero" declares
// length 3 over "a\0b", and "length beyond the field" holds every byte yet exceeds kMaxBody.
TEST(RoomProtocol, MalformedRecordsAreRefused) {
    const std::string good = ChatRecord(Str("hello"));
    ChatReq r;
    ASSERT_TRUE(Decode(good, r));
    struct Case {
        const char* what;
        std::string record;
    } cases[] = {
        {"empty", ""},
        {"code only half", good.substr(0, 1)},
        {"truncated inside the body", good.substr(0, good.size() - 3)},
        {"missing terminator", good.substr(0, good.size() - 1)},
        {"terminator replaced", good.substr(0, good.size() - 1) + "x"},
        {"trailing byte", good + "x"},
        {"embedded zero", ChatRecord(Le16(3) + std::string("a\0b", 3) + '\0')},
        {"length beyond the record", ChatRecord(Le16(60000) + "abc")},
        {"length beyond the field", ChatRecord(Str(std::string(kMaxBody + 1, 'a')))},
        {"flag not 0 or 1", ChatRecord(Str("hello"), 2)},
        {"other code", Le16(121) + good.substr(2)},
    };
    for (const auto& c : cases) {
        ChatReq out;
        EXPECT_FALSE(Decode(c.record, out)) << c.what;
    }
}

// The whole nick would be kMaxNick + 1 bytes, so the two-byte character is dropped entirely. The
// body is cut at its first zero byte.
TEST(RoomProtocol, WriterCutsOverlongTextsOnACharacterBoundary) {
    ChatReq req;
    // "中" in GBK is two bytes; an odd limit must not split one.
    req.toNick = std::string(kMaxNick - 1, 'a') + "\xD6\xD0";
    req.body = std::string("ab\0cd", 5);
    ChatReq back;
    ASSERT_TRUE(Decode(Encode(req), back));
    EXPECT_EQ(back.toNick, std::string(kMaxNick - 1, 'a'));
    EXPECT_EQ(back.body, "ab");
}

TEST(RoomProtocol, BlobsKeepEveryByte) {
    EnterOkMsg msg;
    msg.roomId = 5;
    msg.me.UserID.Set(42);
    msg.me.NickName.Set("nick");
    msg.me.Reserved1[3] = 0xAB;
    msg.info.RoomName.Set("room");
    msg.info.Reserved130[5] = 0x5A;
    msg.texts.Notice3.Set("n3");
    std::string rec = Encode(msg);
    // The size is the code (2) plus roomId (4) plus the three structs, so the structs are written
    // raw with no length prefix. The non-zero reserved bytes prove that padding fields survive
    // too.
    EXPECT_EQ(rec.size(), 2 + 4 + sizeof(TMyInfo) + sizeof(TRoomInfo) + sizeof(TRoomTexts));
    EnterOkMsg back;
    ASSERT_TRUE(Decode(rec, back));
    EXPECT_EQ(std::memcmp(&back.me, &msg.me, sizeof(TMyInfo)), 0);
    EXPECT_EQ(std::memcmp(&back.info, &msg.info, sizeof(TRoomInfo)), 0);
    EXPECT_EQ(back.texts.Notice3.Get(), "n3");
    EXPECT_FALSE(Decode(rec.substr(0, rec.size() - 1), back));
}

TEST(RoomProtocol, DispatchHandsOverTheRecordItsCodeNames) {
    using Seen = std::variant<std::monostate, UserMicMsg, UserRoleMsg>;
    Seen seen;
    auto handler = [&](const auto& r) {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, UserMicMsg> || std::is_same_v<T, UserRoleMsg>)
            seen = r;
    };
    UserRoleMsg role;
    role.userId = 9;
    role.role = 30;
    ASSERT_TRUE(Dispatch(ServiceRecords{}, Encode(role), handler));
    ASSERT_TRUE(std::holds_alternative<UserRoleMsg>(seen));
    EXPECT_EQ(std::get<UserRoleMsg>(seen).role, 30);

    seen = {};
    // A client record is unknown to the service-record list, and vice versa.
    EXPECT_FALSE(Dispatch(ServiceRecords{}, Encode(ChatReq{}), handler));
    EXPECT_FALSE(Dispatch(ClientRecords{}, Encode(role), handler));
    // Code 260 with no body is unknown. The next line shows a known code with a trailing byte is
    // refused as well.
    EXPECT_FALSE(Dispatch(ServiceRecords{}, Le16(260), handler));  // no such record
    EXPECT_FALSE(Dispatch(ServiceRecords{}, Encode(role) + "x", handler));
    // The handler was never called for any of the refused records.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(seen));
}

// Lowercase font tags are rewritten as FONT STYLE. Extra attributes are folded into the style
// value without quotes, so they become inert text. A FONT that is never closed is escaped as a
// whole.
TEST(RoomProtocol, SanitizeBodyKeepsFontRunsAndDefusesMarkup) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"<FONT STYLE=\"font:10pt x; color:#000000\">a &lt; b</FONT>",
         "<FONT STYLE=\"font:10pt x; color:#000000\">a &lt; b</FONT>"},
        {"<font style=\"c\">x</font><FONT STYLE=\"d\">y</FONT>",
         "<FONT STYLE=\"c\">x</FONT><FONT STYLE=\"d\">y</FONT>"},
        {"\\ColorWord3", "\\ColorWord3"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"<FONT STYLE=\"x\"><img src=a onerror=b></FONT>",
         "<FONT STYLE=\"x\">&lt;img src=a onerror=b&gt;</FONT>"},
        {"<FONT STYLE=\"x\" onclick=\"y\">z</FONT>", "<FONT STYLE=\"x onclick=y\">z</FONT>"},
        {"<FONT STYLE=\"x\">never closed", "&lt;FONT STYLE=\"x\"&gt;never closed"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SanitizeBody(c.in), c.out) << c.in;
}

TEST(RoomProtocol, GiftRequestsKeepTheirWholeRequestNumber) {
    SendGiftReq gift;
    gift.requestId = 0x1122334455667788ULL;
    gift.toUser = 25;
    gift.giftId = 101;
    gift.count = -3;
    gift.message = std::string(60, 'm');  // cut to the message limit by the writer
    gift.world = 1;
    SendGiftReq back;
    ASSERT_TRUE(Decode(Encode(gift), back));
    EXPECT_EQ(back.requestId, gift.requestId);
    EXPECT_EQ(back.count, -3);
    // The 60-byte message comes back cut to kMaxGiftMessage, while the 64-bit request id and the
    // negative count survive whole.
    EXPECT_EQ(back.message.size(), kMaxGiftMessage);
    EXPECT_EQ(back.world, 1);
}
