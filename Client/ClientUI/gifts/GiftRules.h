// The decisions of the gift panel and dialogs, without widgets: what a press
// on a gift does, the quantity and amount texts, the cheque and exchange
// checks, the group gift's total and its sending loop, and the my-gifts
// tables.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/GiftCatalogueFile.h"
#include "room/parts/RoomHost.h"

class TGiftStatistic;

// A number typed in a box: the text as a decimal number, or `fallback` when
// it is not one (empty text included).
std::int32_t NumberOr(const std::string& text, std::int32_t fallback);
// Keys the quantity and amount boxes accept: Backspace, space, digits.
bool IsQuantityKey(char key);

// The quantities offered by the gift boxes (the panel and the group dialog
// add 99999 and 999999).
const std::vector<int>& GiftQuantities(bool large);

// A press on a gift of the panel.
struct TGiftPress {
    enum class TAction { None, GroupGift, Cheque, Give, ResetQuantity } Action = TAction::None;
    std::int32_t Count = 0;  // Give
};
// `plain`: the left button alone, no modifier, not a double click.
// `hasRecipient`: a recipient is selected.
TGiftPress DecideGiftPress(const TGiftInfo& gift, bool plain, bool hasRecipient,
                           const std::string& quantityText);

// The gift panel's tooltip (GBK).
std::string GiftTooltip(const TGiftInfo& gift);

// The cheque dialog's check: none when it may be sent, else the hint (GBK).
std::optional<std::string> ChequeRefusal(const std::string& amountText,
                                         const std::string& confirmIdText, std::int32_t recipient);
inline constexpr std::int32_t kChequeMin = 50;
inline constexpr std::int32_t kChequeMax = 5000;

// The points exchange check.
struct TExchangeCheck {
    enum class TResult { Exchange, Negative, TooMany, TooFew } Result;
    std::int32_t Amount = 0;
};
TExchangeCheck CheckExchange(const std::string& amountText, std::int32_t availablePoints);
inline constexpr std::int32_t kExchangeMinimum = 1000;
// Members (level above 1009) may exchange points.
bool MayExchange(std::int16_t level);

// Group gift: quantity × price × ticked rows, exactly.
std::int64_t GroupGiftTotal(const std::string& quantityText, std::int32_t price, int ticked);
// Sends a group gift to the ticked recipients in order, one at a time:
// the first at once, each further one only while the money (the room updates
// it on every balance, the dialog on every send) still pays one piece.
class TGroupGiftSending {
  public:
    TGroupGiftSending(std::vector<std::int32_t> tickedUsers, std::int32_t price)
        : users_(std::move(tickedUsers)), price_(price) {}
    // The next recipient, or none once all were sent or the money is short.
    std::optional<std::int32_t> Next(std::int32_t money);
    bool Done() const { return done_; }
    int Sent() const { return static_cast<int>(at_); }

  private:
    std::vector<std::int32_t> users_;
    std::int32_t price_;
    std::size_t at_ = 0;
    bool done_ = false;
};
// All of them in one go (a room without a gift speed). Returns how many were
// sent.
int SendGroupGift(const std::vector<std::int32_t>& tickedUsers, std::int32_t price,
                  const std::function<void(std::int32_t user)>& send,
                  const std::function<std::int32_t()>& money);
// The pause between two gifts of a group gift: the room's gift speed is the
// least time the service lets pass between two gifts of one giver (a faster
// one is refused), so twice that plus 100 ms for the way; 0 sends at once.
int GroupGiftInterval(std::int32_t roomGiftSpeed);
// The quick-select rule of the group dialog.
struct TGroupSelect {
    bool All = false, Hosts = false, Managers = false, Vips = false;
};
bool GroupSelects(const TGroupSelect& select, std::uint16_t role, std::uint16_t level);
// A row's level icon: the user list's rank animation, which privileged users
// carry in their third icon instead of the first.
TIconCell& GroupGiftIcon(TRoomPartUser& user);
// One step of the dialog's animation (every 250 ms): each row's level icon
// moves on one image. The dialog runs its own copies, so the user list's
// icons keep their pace.
void AdvanceGroupGiftIcons(std::vector<TRoomPartUser>& rows);
// Nickname and id colour: black below manager rank and for patrols, red for
// the other ranks, green for a hidden user.
enum class TGroupRowColour { Black, Red, Green };
TGroupRowColour GroupGiftRowColour(const TRoomPartUser& user);

// The my-gifts tables: rows of texts (GBK), a total row last when a total is
// above 0.
using TGiftRows = std::vector<std::vector<std::string>>;
TGiftRows ReceivedGiftRows(const TGiftStatistic& statistic);
TGiftRows SentGiftRows(const TGiftStatistic& statistic);
