/*
 * Builds HTML image tags for chat: emotion codes inside message text, seal pictures and rank
 * badges, each an <img> into a folder the caller names. Folders are joined to file names as given,
 * so they must already end with a separator.
 */
#include "common/ChatPictures.h"

#include <filesystem>
#include <system_error>

#include "common/Ranks.h"

namespace {

// Each marker followed by a three-digit number of at least 101 becomes picture number minus 100
// from `folder`, e.g. "\e105" gives 5.gif. Smaller or malformed codes are copied as they stand,
// and scanning resumes after the digits.
void ExpandPass(std::string_view text, std::string_view marker, std::string_view folder,
                std::string& out) {
    while (true) {
        const std::size_t hit = text.find(marker);
        if (hit == std::string_view::npos) {
            out.append(text);
            return;
        }
        const std::size_t digitsAt = hit + marker.size();
        const std::string_view digits = text.substr(digitsAt, 3);
        int number = 0;
        for (char c : digits)
            number = c >= '0' && c <= '9' && number >= 0 ? number * 10 + (c - '0') : -1;
        if (number < 101) {
            out.append(text.substr(0, digitsAt + digits.size()));
        } else {
            out.append(text.substr(0, hit));
            out += "<img src=\"";
            out += folder;
            out += std::to_string(number - 100);
            out += ".gif\">";
        }
        text.remove_prefix(digitsAt + digits.size());
    }
}

std::string Image(std::string_view folder, const std::string& name) {
    return "<img src=\"" + std::string(folder) + name + "\">";
}

}  // namespace

std::string ExpandEmotionCodes(std::string_view text, std::string_view emotionFolder,
                               std::string_view vipFolder) {
    std::string first;
    first.reserve(text.size());
    // Two passes: \e with the emotion folder, then \E over the result with the VIP folder. The
    // search is case-sensitive, so neither marker matches the other.
    ExpandPass(text, "\\e", emotionFolder, first);
    std::string out;
    out.reserve(first.size());
    ExpandPass(first, "\\E", vipFolder, out);
    return out;
}

std::string SealImageHtml(std::int32_t sealId, std::string_view sealFolder) {
    if (sealId < 0)
        return {};
    // Only the last three digits pick the picture: seal 12345 shows 345.png. A negative id gives
    // no image.
    return Image(sealFolder, std::to_string(sealId % 1000) + ".png");
}

std::string BadgeImageHtml(int role, int level, std::string_view badgeFolder) {
    const int code = rank::BadgeCode(role, level);
    if (code == 0)
        return {};
    const std::string name = std::to_string(code) + ".gif";
    std::error_code ec;
    // A missing badge file gives no image rather than a broken one. A filesystem error counts as
    // missing.
    if (!std::filesystem::is_regular_file(std::string(badgeFolder) + name, ec))
        return {};
    return Image(badgeFolder, name);
}
