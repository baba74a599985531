// The gift windows' decisions without widgets.
#include <gtest/gtest.h>

#include "common/GbkText.h"
#include "gifts/GiftRules.h"
#include "gifts/GiftStatistic.h"

namespace {

using A = TGiftPress::TAction;

// Every test gift has id 101 and the same GBK name; only the kind, price and group vary.
TGiftInfo Gift(std::int16_t kind, std::int32_t price = 10, std::int16_t group = 1) {
    TGiftInfo g;
    g.Id = 101;
    g.Kind = kind;
    g.Price = price;
    g.Group = group;
    g.Name = Utf8ToGbk("玫瑰");
    return g;
}

TEST(GiftPress, PlainPressRules) {
    // Each case gives the gift kind, whether the press was plain, whether a recipient is chosen
    // and the quantity text. It then gives the expected action and count.
    struct Case {
        std::int16_t kind;
        bool plain, recipient;
        const char* quantity;
        A action;
        std::int32_t count;
    } cases[] = {
        {0, true, false, "5", A::None, 0},      // no recipient: nothing
        {7, true, false, "", A::GroupGift, 0},  // group prop needs none
        {5, true, true, "5", A::Cheque, 0},     //
        {0, true, true, "0", A::ResetQuantity, 0},
        {0, true, true, "", A::Give, 1},       // empty counts as one
        {0, true, true, "abc", A::Give, 1},    // so does a non-number
        {0, true, true, "520", A::Give, 520},  //
        {0, false, true, "5", A::None, 0},     // double click or modifier
        {7, false, true, "5", A::None, 0},
    };
    // Count stays 0 for every action but Give; for example, the kind 5 cheque press carries no
    // count.
    for (const Case& c : cases) {
        const TGiftPress press = DecideGiftPress(Gift(c.kind), c.plain, c.recipient, c.quantity);
        EXPECT_EQ(press.Action, c.action) << c.kind << " " << c.quantity;
        EXPECT_EQ(press.Count, c.count) << c.kind << " " << c.quantity;
    }
}

TEST(GiftPress, TooltipNamesPriceAndTheLuckyRemark) {
    // A price of 0 leaves the price text out entirely; group 6 adds the remark after the price.
    EXPECT_EQ(GiftTooltip(Gift(0, 0)), Utf8ToGbk("玫瑰"));
    EXPECT_EQ(GiftTooltip(Gift(0, 10)), Utf8ToGbk("玫瑰,价格:10币"));
    EXPECT_EQ(GiftTooltip(Gift(0, 10, 6)), Utf8ToGbk("玫瑰,价格:10币,送出有机会获赠最高500倍金币"));
}

TEST(Cheque, AmountThenConfirmationId) {
    // The amount must lie between 50 and 5000 inclusive, and an empty amount fails too. Once the
    // amount passes, the id must equal 25, so 26 or an empty id gets the id hint.
    const std::string amountHint = Utf8ToGbk("提示：支票金额只能是50到5000万");
    const std::string idHint = Utf8ToGbk("提示：请重新输入确认ID");
    struct Case {
        const char* amount;
        const char* id;
        std::optional<std::string> hint;
    } cases[] = {
        {"49", "25", amountHint},   {"5001", "25", amountHint},   {"", "25", amountHint},
        {"50", "25", std::nullopt}, {"5000", "25", std::nullopt}, {"50", "26", idHint},
        {"50", "", idHint},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChequeRefusal(c.amount, c.id, 25), c.hint) << c.amount << "/" << c.id;
}

// Empty and non-numeric amounts count as too few. 2000 against 1500 points is too many. -1 reports
// Negative rather than TooFew. MayExchange first turns true at 1010.
TEST(Exchange, BoundsInTheDialogsOrder) {
    using R = TExchangeCheck::TResult;
    struct Case {
        const char* amount;
        std::int32_t points;
        R result;
    } cases[] = {
        {"1000", 1000, R::Exchange}, {"999", 5000, R::TooFew},   {"", 5000, R::TooFew},
        {"x1", 5000, R::TooFew},     {"2000", 1500, R::TooMany}, {"-1", 5000, R::Negative},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckExchange(c.amount, c.points).Result, c.result) << c.amount;
    EXPECT_FALSE(MayExchange(1009));
    EXPECT_TRUE(MayExchange(1010));
}

TEST(GroupGift, TotalIsExactBeyond32Bits) {
    // 999999 × 10000 is 9,999,990,000, and times 500 that is 4,999,995,000,000, far past 32 bits.
    // An empty count gives 0.
    EXPECT_EQ(GroupGiftTotal("999999", 10000, 500), 4999995000000LL);
    EXPECT_EQ(GroupGiftTotal("", 10000, 3), 0);
}

TEST(GroupGift, SendingStopsWhenTheGoldCannotPayAnotherPiece) {
    std::vector<std::int32_t> sent;
    // With money 250 and a piece price of 100: after user 1, money is 150; after user 2, it is 50,
    // below one piece, so sending stops at 2.
    std::int32_t money = 250;
    const auto send = [&](std::int32_t user) {
        sent.push_back(user);
        money -= 100;
    };
    EXPECT_EQ(SendGroupGift({1, 2, 3, 4}, 100, send, [&] { return money; }), 2);
    EXPECT_EQ(sent, (std::vector<std::int32_t>{1, 2}));

    sent.clear();
    money = 50;  // below one piece from the start: only the first is sent
    EXPECT_EQ(SendGroupGift({1, 2}, 100, send, [&] { return money; }), 1);

    // Paced by the room's gift speed: none means at once.
    EXPECT_EQ(GroupGiftInterval(0), 0);
    // Both values fit 100 plus twice the speed: 100 + 200 = 300 and 100 + 40 = 140.
    EXPECT_EQ(GroupGiftInterval(100), 300);
    EXPECT_EQ(GroupGiftInterval(20), 140);
}

TEST(GroupGift, QuickSelects) {
    // Managers select from 30 in the second argument, and 29 fails. VIPs select from 1000 in the
    // third. Hosts hold at 2014 but not at 2500. The first flag selects anyone.
    const TGroupSelect managers{false, false, true, false};
    EXPECT_TRUE(GroupSelects(managers, 30, 100));
    EXPECT_FALSE(GroupSelects(managers, 29, 100));
    const TGroupSelect vips{false, false, false, true};
    EXPECT_TRUE(GroupSelects(vips, 1, 1000));
    EXPECT_FALSE(GroupSelects(vips, 1, 999));
    const TGroupSelect hosts{false, true, false, false};
    EXPECT_TRUE(GroupSelects(hosts, 1, 2014));
    EXPECT_FALSE(GroupSelects(hosts, 1, 2500));
    EXPECT_TRUE(GroupSelects({true, false, false, false}, 1, 100));
}

TEST(GroupGift, LevelIconIsTheRankAnimationAndRunsOnItsOwnCopy) {
    // The rank icon comes from the first cell for an ordinary user and from the third for
    // privileged ones. The owner is privileged at level 1050, the patrol by role 70.
    TRoomPartUser plain;  // rank in the first icon
    plain.Role = 1;
    plain.Level = 1010;
    plain.Cells = {TIconCell::Animated(59, 62), TIconCell::None(), TIconCell::Static(3)};
    TRoomPartUser owner = plain;  // privileged: the rank moved to the third icon
    owner.Role = 50;
    owner.Level = 1050;
    owner.Cells = {TIconCell::None(), TIconCell::Static(42), TIconCell::Animated(151, 154)};
    TRoomPartUser patrol = plain;  // privileged by role, whatever the level
    patrol.Role = 70;
    patrol.Level = 100;
    patrol.Cells = {TIconCell::None(), TIconCell::None(), TIconCell::Animated(135, 138)};
    // rows holds copies, so advancing them leaves plain, owner and patrol as they were built.
    std::vector<TRoomPartUser> rows{plain, owner, patrol};

    std::vector<int> seen;
    for (int step = 0; step < 5; ++step) {
        seen.push_back(GroupGiftIcon(rows[0]).Current);
        // Each call moves every row's rank icon on by one frame.
        AdvanceGroupGiftIcons(rows);
    }
    EXPECT_EQ(seen, (std::vector<int>{59, 60, 61, 62, 59}));  // wraps after the last frame
    // 151..154 is four frames, so five steps wrap to 151 + 1 = 152; in the same way, 135 becomes
    // 136.
    EXPECT_EQ(GroupGiftIcon(rows[1]).Current, 152);           // 151 + 5 steps, wrapped
    EXPECT_EQ(GroupGiftIcon(rows[2]).Current, 136);
    EXPECT_EQ(rows[1].Cells[1].Current, 42);  // the mic icon stays where it was
    EXPECT_EQ(plain.Cells[0].Current, 59);    // the user list's own icons untouched
}

// Role 30 and above is red except role 70, which is black. Hidden overrides any role with green.
TEST(GroupGift, RowColours) {
    struct {
        std::int16_t role;
        bool hidden;
        TGroupRowColour colour;
    } const cases[] = {
        {1, false, TGroupRowColour::Black},  {29, false, TGroupRowColour::Black},
        {30, false, TGroupRowColour::Red},   {70, false, TGroupRowColour::Black},
        {255, false, TGroupRowColour::Red},  {1, true, TGroupRowColour::Green},
        {255, true, TGroupRowColour::Green},
    };
    for (const auto& c : cases) {
        TRoomPartUser user;
        user.Role = c.role;
        user.Hidden = c.hidden;
        EXPECT_EQ(GroupGiftRowColour(user), c.colour) << c.role << " " << c.hidden;
    }
}

TEST(MyGifts, MergedRowsAndTotals) {
    TGiftStatistic statistic;
    auto record = [](std::int32_t peer, std::int32_t gift, std::int32_t kind, std::int32_t count,
                     std::int32_t cost, std::int32_t gain) {
        TGiftStatRecord r;
        r.PeerID = peer;
        r.PeerNick = "a";
        r.GiftID = gift;
        r.GiftKind = kind;
        r.GiftName = "g";
        r.Count = count;
        r.Cost = cost;
        r.Gain = gain;
        return r;
    };
    // Rows merge by peer and gift: 1 + 2 = 3 pieces and 9 + 18 = 27 gain. Kind 5 adds its gain to
    // the fourth column and kind 1 to the fifth, and the total row sums each column.
    statistic.Add(record(7, 1, 5, 1, 10, 9), true);
    statistic.Add(record(7, 1, 5, 2, 20, 18), true);  // merges
    statistic.Add(record(8, 2, 1, 1, 5, 4), true);    // points
    const TGiftRows received = ReceivedGiftRows(statistic);
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0], (std::vector<std::string>{"g", "a(7)", "3", "27", "0"}));
    EXPECT_EQ(received[1], (std::vector<std::string>{"g", "a(8)", "1", "0", "4"}));
    EXPECT_EQ(received[2], (std::vector<std::string>{Utf8ToGbk("总计"), "", "", "27", "4"}));

    statistic.Add(record(9, 1, 0, 1, -30, 0), false);  // a negative cost shows positive
    statistic.Add(record(9, 1, 0, 1, 10, 0), false);   // and later costs add to the true sum
    statistic.Add(record(10, 1, 0, 1, 10, 0), false);  // another user: another row
    const TGiftRows sent = SentGiftRows(statistic);
    ASSERT_EQ(sent.size(), 3u);
    // Peer 9's true sum is -30 + 10 = -20, shown as 20. The total of 30 adds peer 10's 10 to it.
    EXPECT_EQ(sent[0], (std::vector<std::string>{"g", "a(9)", "2", "20"}));
    EXPECT_EQ(sent[2], (std::vector<std::string>{Utf8ToGbk("总计"), "", "", "30"}));

    // An empty statistic gives no rows at all, not even a total row.
    EXPECT_TRUE(SentGiftRows(TGiftStatistic()).empty());
}

}  // namespace
