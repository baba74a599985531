/*
 * Checks that SafeNoticeHtml keeps a few formatting tags, lowering tag case, quoting attribute
 * values and dropping other attributes. Any other tag, including script, img and a, is shown as
 * escaped text.
 */
#include "common/NoticeHtml.h"

#include <gtest/gtest.h>

namespace {

// A style holding url(...) is dropped whole. A tag with unbalanced quotes becomes text, while a
// valid tag after it is still kept.
TEST(NoticeHtml, KeepsFormattingAndShowsTheRestAsText) {
    struct TCase {
        const char* In;
        const char* Out;
    } cases[] = {
        {"<b>bold</b> & <I>it</I><br>", "<b>bold</b> & <i>it</i><br>"},
        {"<font color=red size='4' onclick=\"x()\">a</font>",
         "<font color=\"red\" size=\"4\">a</font>"},
        {"<span style=\"color:#F00\">s</span>", "<span style=\"color:#F00\">s</span>"},
        {"<p style=\"background:url(http://x/y.png)\">p</p>", "<p>p</p>"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"<img src=\"http://x/y.png\">", "&lt;img src=\"http://x/y.png\"&gt;"},
        {"<a href=\"http://x\">l</a>", "&lt;a href=\"http://x\"&gt;l&lt;/a&gt;"},
        {"1 < 2 > 0 <b", "1 &lt; 2 &gt; 0 &lt;b"},
        {"<span style='color:red\"><b>x</b>", "&lt;span style='color:red\"&gt;<b>x</b>"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(SafeNoticeHtml(c.In), c.Out) << c.In;
}

}  // namespace
