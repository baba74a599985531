// The HTML a room notice may carry. Owners type notices as HTML and the
// room note, the rolling tips and the chat panes show them as Qt rich text,
// so the service stores them as typed but delivers only this subset, and the
// engine module keeps to it for what it receives.
#pragma once

#include <string>
#include <string_view>

// The formatting tags (b, i, u, font, span, p, br, ...) with their
// formatting attributes; anything else, scripts, pictures and links among
// it, is shown as text. Style values that could fetch something are dropped.
std::string SafeNoticeHtml(std::string_view html);
