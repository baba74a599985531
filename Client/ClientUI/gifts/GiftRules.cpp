/*
 * Widget-free rules behind the gift panel and its dialogs: parsing typed numbers, choosing a
 * press's action, checking cheques and exchanges, pacing group gifts and building the my-gifts
 * tables. Most checks parse through NumberOr, so an empty or non-numeric box reads as the fallback
 * each caller picks. Fixed texts come out in GBK through G.
 */
#include "gifts/GiftRules.h"

#include <cstdlib>
#include <map>

#include "common/GbkText.h"
#include "common/Ranks.h"
#include "gifts/GiftStatistic.h"

namespace {

const std::string& G(const char* utf8) {
    // A handful of fixed texts, each converted once; map nodes never move.
    static std::map<std::string, std::string> cache;
    auto it = cache.find(utf8);
    if (it == cache.end())
        it = cache.emplace(utf8, Utf8ToGbk(utf8)).first;
    return it->second;
}

}  // namespace

std::int32_t NumberOr(const std::string& text, std::int32_t fallback) {
    if (text.empty())
        return fallback;
    std::size_t i = 0;
    if (text[0] == '-' || text[0] == '+')
        i = 1;
    if (i == text.size())
        return fallback;
    // The value is accumulated in 64 bits and refused once it exceeds 2147483648. Example:
    // "-2147483648" reaches that bound and negates to the int32 minimum, while "2147483648" passes
    // the loop but fails the final check and gives the fallback.
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return fallback;
        value = value * 10 + (text[i] - '0');
        if (value > 0x80000000LL)
            return fallback;
    }
    if (text[0] == '-')
        value = -value;
    if (value > 0x7FFFFFFFLL)
        return fallback;
    return static_cast<std::int32_t>(value);
}

bool IsQuantityKey(char key) {
    return key == '\b' || key == ' ' || (key >= '0' && key <= '9');
}

const std::vector<int>& GiftQuantities(bool large) {
    static const std::vector<int> small{1,    11,   38,   99,   438,  520, 999,
                                        1314, 3344, 5151, 6666, 8888, 9999};
    static const std::vector<int> all = [] {
        std::vector<int> v = small;
        v.push_back(99999);
        v.push_back(999999);
        return v;
    }();
    return large ? all : small;
}

TGiftPress DecideGiftPress(const TGiftInfo& gift, bool plain, bool hasRecipient,
                           const std::string& quantityText) {
    using A = TGiftPress::TAction;
    // Order matters: a group prop opens the group gift even with no recipient chosen, while a
    // cheque and a plain gift need one.
    if (!plain)
        return {};
    if (gift.Kind == kGiftKindGroupProp)
        return {A::GroupGift, 0};
    if (!hasRecipient)
        return {};
    if (gift.Kind == kGiftKindCheque)
        return {A::Cheque, 0};
    // An empty box counts as 1, while "0" asks the panel to reset the box instead of giving.
    const std::int32_t count = NumberOr(quantityText, 1);
    if (count == 0)
        return {A::ResetQuantity, 0};
    return {A::Give, count};
}

std::string GiftTooltip(const TGiftInfo& gift) {
    std::string text = gift.Name;
    if (gift.Price != 0)
        text += G(",价格:") + std::to_string(gift.Price) + G("币");
    if (gift.Group == 6)
        text += G(",送出有机会获赠最高500倍金币");
    return text;
}

std::optional<std::string> ChequeRefusal(const std::string& amountText,
                                         const std::string& confirmIdText, std::int32_t recipient) {
    const std::int32_t amount = NumberOr(amountText, 0);
    // The amount is checked before the id, and an empty amount reads as 0 and is refused as below
    // the minimum.
    if (amount < kChequeMin || amount > kChequeMax)
        return G("提示：支票金额只能是50到5000万");
    if (NumberOr(confirmIdText, 0) != recipient)
        return G("提示：请重新输入确认ID");
    return std::nullopt;
}

TExchangeCheck CheckExchange(const std::string& amountText, std::int32_t availablePoints) {
    using R = TExchangeCheck::TResult;
    const std::int32_t amount = NumberOr(amountText, 0);
    // TooMany is tested before TooFew: 500 asked with 300 points is TooMany, with 2000 points it
    // is TooFew, and 1000 with 1000 points is Exchange.
    if (amount < 0)
        return {R::Negative, amount};
    if (amount > availablePoints)
        return {R::TooMany, amount};
    if (amount >= kExchangeMinimum)
        return {R::Exchange, amount};
    return {R::TooFew, amount};
}

bool MayExchange(std::int16_t level) {
    return level > 1009;
}

std::int64_t GroupGiftTotal(const std::string& quantityText, std::int32_t price, int ticked) {
    // The product is widened before multiplying: "999999" at price 5000 for 50 rows gives
    // 249999950000, past int32. A non-numeric quantity gives 0.
    return std::int64_t(NumberOr(quantityText, 0)) * price * ticked;
}

std::optional<std::int32_t> TGroupGiftSending::Next(std::int32_t money) {
    // The first call hands out a recipient whatever the money; later calls need at least one
    // price. Once done_ is set it stays set, so a balance rising later sends no more.
    if (done_ || at_ == users_.size() || (at_ > 0 && money < price_)) {
        done_ = true;
        return std::nullopt;
    }
    return users_[at_++];
}

int SendGroupGift(const std::vector<std::int32_t>& tickedUsers, std::int32_t price,
                  const std::function<void(std::int32_t user)>& send,
                  const std::function<std::int32_t()>& money) {
    TGroupGiftSending sending(tickedUsers, price);
    // money() is read before every Next, after the previous send, so a send that lowers the
    // balance can stop the loop.
    while (auto user = sending.Next(money()))
        send(*user);
    return sending.Sent();
}

int GroupGiftInterval(std::int32_t roomGiftSpeed) {
    // Example: speed 300 gives 700 ms.
    return roomGiftSpeed > 0 ? roomGiftSpeed * 2 + 100 : 0;
}

bool GroupSelects(const TGroupSelect& select, std::uint16_t role, std::uint16_t level) {
    // Integer division on the level: 2005 gives 20 and counts for Hosts, and 1000 gives 10 and
    // counts for Vips.
    return select.All || (select.Hosts && level / 100 == 20) || (select.Managers && role >= 30) ||
           (select.Vips && level / 100 > 9);
}

TIconCell& GroupGiftIcon(TRoomPartUser& user) {
    const bool privileged = rank::IsPrivileged(static_cast<std::uint8_t>(rank::RoleRank(user.Role)),
                                               static_cast<std::uint16_t>(user.Level));
    // Returns a reference into the row's own Cells, so Advance moves that row's copy.
    return user.Cells[privileged ? 2 : 0];
}

void AdvanceGroupGiftIcons(std::vector<TRoomPartUser>& rows) {
    for (TRoomPartUser& user : rows)
        GroupGiftIcon(user).Advance();
}

TGroupRowColour GroupGiftRowColour(const TRoomPartUser& user) {
    // Hidden is tested first, so a hidden user is green whatever the role.
    if (user.Hidden)
        return TGroupRowColour::Green;
    return user.Role < 30 || user.Role == 70 ? TGroupRowColour::Black : TGroupRowColour::Red;
}

TGiftRows ReceivedGiftRows(const TGiftStatistic& statistic) {
    TGiftRows rows;
    std::int64_t gold = 0, points = 0;
    for (int i = 0; i < statistic.Count(true); ++i) {
        const TGiftStatRecord& r = *statistic.Item(i, true);
        std::vector<std::string> row{r.GiftName, r.PeerNick + "(" + std::to_string(r.PeerID) + ")",
                                     std::to_string(r.Count), "0", "0"};
        // Kinds 3 and 5 put their gain in column 3 and every other kind puts it in column 4.
        // Example: a gain of 20 from kind 3 and 5 from kind 1 give the total row "20" and "5".
        if (r.GiftKind == 3 || r.GiftKind == 5) {
            row[3] = std::to_string(r.Gain);
            gold += r.Gain;
        } else {
            row[4] = std::to_string(r.Gain);
            points += r.Gain;
        }
        rows.push_back(std::move(row));
    }
    if (gold > 0 || points > 0)
        rows.push_back({G("总计"), "", "", std::to_string(gold), std::to_string(points)});
    return rows;
}

TGiftRows SentGiftRows(const TGiftStatistic& statistic) {
    TGiftRows rows;
    std::int64_t total = 0;
    for (int i = 0; i < statistic.Count(false); ++i) {
        const TGiftStatRecord& r = *statistic.Item(i, false);
        // Costs are shown and summed as absolute values, so a cost of -200 shows "200".
        const std::int64_t cost = std::llabs(std::int64_t(r.Cost));
        rows.push_back({r.GiftName, r.PeerNick + "(" + std::to_string(r.PeerID) + ")",
                        std::to_string(r.Count), std::to_string(cost)});
        total += cost;
    }
    if (total > 0)
        rows.push_back({G("总计"), "", "", std::to_string(total)});
    return rows;
}
