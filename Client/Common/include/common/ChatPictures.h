// The pictures inside chat lines, as HTML: emoticons, seals and rank badges.
// The engine module's lines and the client's own lines both build them here;
// each folder is given with its trailing "/".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// "\e" + NNN (NNN >= 101) becomes the picture NNN-100 of the emoticon folder,
// "\E" + NNN the one of the member folder. Three characters after the marker
// are always consumed; a code below 101 or with non-digits stays as typed.
std::string ExpandEmotionCodes(std::string_view text, std::string_view emotionFolder,
                               std::string_view vipFolder);

// `<img src="<folder>N.png">` with N = id mod 1000; empty below 0.
std::string SealImageHtml(std::int32_t sealId, std::string_view sealFolder);

// The badge of rank::BadgeCode as `<img src="<folder>CODE.gif">`; empty when
// there is none or its picture is missing.
std::string BadgeImageHtml(int role, int level, std::string_view badgeFolder);
