// ManualTest.cpp: the manual's pages, sections, links and search, on a small
// manual of the test's own and on the program's.
#include "zolv/qt/Manual.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "zolv/qt/QtEnv.h"

namespace zolv::qt {
namespace {

namespace fs = std::filesystem;

// Ends in a slash because file names are appended to it directly.
const std::string kProgramManual = std::string(ZOLV_TEST_DATA_DIR) + "/../../doc/manual/";

class SmallManual : public ::testing::Test {
protected:
    QTemporaryDir temp;
    // The trailing slash lets Write, and the expected address in the first test, simply append a
    // name.
    std::string dir = temp.path().toStdString() + "/";
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on disk before a Manual reads it.
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir + name) << text; }
    void SetUp() override {
        // Gives four sections: the text before any heading, a heading with an id, one whose anchor
        // is a named link inside it, and one with no anchor at all. The style rule is there to
        // prove that its text is left out.
        Write("index.html",
              "<html><head><title>Top</title><style>h1 { color: red }</style></head><body>\n"
              "<p>Intro text about &lt;channels&gt; &amp; more.</p>\n"
              "<h2 id=\"talk\">Talking</h2><p>Type a line; the <code>/msg</code> command sends one.</p>\n"
              "<h2><a name=\"named\">Old anchor</a></h2><p>Channels and servers.</p>\n"
              "<h3>No id</h3><p>Nothing to link to, just channels.</p>\n"
              "</body></html>");
        // "Channels" stands once in the heading and three times in the text, which the ranking
        // test needs. The id "para" sits on a paragraph, to show that a link target need not be a
        // heading.
        Write("other.html",
              "<html><head><title>Other</title></head><body><h1 id=\"top\">Channels</h1>"
              "<p>Join one with /join. Channels, channels, channels.</p><p id=\"para\">more</p></body></html>");
        // Holds a comment, a number that is not one and a row with an empty page between good
        // rows, so a reader that stops at the first bad line would miss context 19.
        Write("contexts.tsv", "# comment\n24\tindex.html#talk\nbad\tother.html\n7\t\n19\tother.html\n");
    }
};

TEST_F(SmallManual, PagesAndSectionsExistOnlyAsWritten) {
    const Manual manual(dir);
    const struct {
        const char* page;
        bool exists;
    } cases[] = {
        {"index.html", true},      {"index.html#talk", true},     {"index.html#named", true},
        {"other.html#para", true}, {"index.html#missing", false}, {"gone.html", false},
        {"../index.html", false},  {"sub/index.html", false},     {"", false},
        {".hidden.html", false},   {"index.html#", false},
    };
    // The false cases include paths that climb out of the folder or go below it, a hidden file,
    // and "index.html#", whose empty section name does not count as the plain page.
    for (const auto& c : cases) EXPECT_EQ(manual.Has(c.page), c.exists) << c.page;
    EXPECT_EQ(manual.Address("index.html#talk"), "file://" + dir + "index.html#talk");
    // contexts.tsv lies in the same folder but is not listed as a page.
    EXPECT_EQ(manual.Pages(), (std::vector<std::string>{"index.html", "other.html"}));
}

TEST_F(SmallManual, ContextsTableSkipsBadLines) {
    const Manual manual(dir);
    EXPECT_EQ(manual.ContextPage(24), "index.html#talk");
    EXPECT_EQ(manual.ContextPage(19), "other.html");
    // Context 7 has a row without a page and 4242 has no row; both give the empty string, so a
    // caller needs just one check.
    EXPECT_EQ(manual.ContextPage(7), "");
    EXPECT_EQ(manual.ContextPage(4242), "");
}

TEST_F(SmallManual, SectionsHoldTheirVisibleText) {
    const Manual manual(dir);
    const Manual::Page* page = manual.Read("index.html");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title, "Top");
    // The introduction before the first heading counts as a section, then come the three headings:
    // 1 + 3 = 4.
    ASSERT_EQ(page->sections.size(), 4u);
    EXPECT_EQ(page->sections[0].anchor, "");
    // Section text is held in lower case ("Intro" became "intro"), while titles keep their case as
    // the checks on "Top" and "Talking" show.
    EXPECT_EQ(page->sections[0].text, "intro text about <channels> & more.");  // no style sheet text
    EXPECT_EQ(page->sections[1].anchor, "talk");
    EXPECT_EQ(page->sections[1].title, "Talking");
    EXPECT_EQ(page->sections[1].text, "type a line; the /msg command sends one.");
    EXPECT_EQ(page->sections[2].anchor, "named");
    EXPECT_EQ(page->sections[3].anchor, "");
}

TEST_F(SmallManual, SearchNeedsEveryWordAndRanksHeadingsFirst) {
    const Manual manual(dir);
    // Keeps the order of the hits, so the comparisons below check rank as well as content. A
    // section without an anchor is given as its bare page, which is why "index.html" comes twice
    // for "CHANNELS": once for the introduction and once for the "No id" section.
    const auto pages = [&](std::string_view words) {
        std::vector<std::string> found;
        for (const auto& hit : manual.Search(words)) found.push_back(hit.page);
        return found;
    };
    // The heading "Channels" outranks text that says it three times.
    EXPECT_EQ(pages("CHANNELS"),
              (std::vector<std::string>{"other.html#top", "index.html", "index.html#named", "index.html"}));
    // All words must meet in one section. The introduction and "No id" have "channels" but not
    // "servers", so only the "named" section is left.
    EXPECT_EQ(pages("channels servers"), std::vector<std::string>{"index.html#named"});
    EXPECT_EQ(pages("/msg"), std::vector<std::string>{"index.html#talk"});
    EXPECT_EQ(pages("nowhere"), std::vector<std::string>{});
    // A search of blanks has no words to fail on, yet it must give nothing and not every section.
    EXPECT_EQ(pages("   "), std::vector<std::string>{});
    const auto hits = manual.Search("talking");
    ASSERT_EQ(hits.size(), 1u);
    // A hit's title joins the page's title and the section's, so a result can be understood out of
    // its page.
    EXPECT_EQ(hits[0].title, "Top: Talking");
}

TEST(ManualText, EntitiesTagsAndSpaces) {
    const struct {
        const char* html;
        const char* text;
    } cases[] = {
        {"caf&#233; &#x263A; &amp;&lt;&gt;&quot;", "caf\xc3\xa9 \xe2\x98\xba &<>\""},
        {"&bogus; &#xZZ; & alone", "&bogus; &#xZZ; & alone"},  // not entities: kept as written
        {"&#0; &#xD800;", "\xef\xbf\xbd \xef\xbf\xbd"},        // no character: the replacement one
        {"<p>one</p><p>two</p>", "one two"},                   // blocks part words
        {"<code>/join</code>s and <b>b</b>old", "/joins and bold"},
        {"a<!-- hidden <p> -->b", "ab"},
        {"<style>p { x: y }</style>shown<script>no()</script>", "shown"},
        {"  many \n\t spaces  ", "many spaces"},
        {"<a href=\"x>y\">quoted &gt; in an attribute</a>", "quoted > in an attribute"},
    };
    // For example, &#233; is U+00E9 and comes out as the UTF-8 bytes c3 a9. &#xD800; is half of a
    // surrogate pair and no character by itself, so it becomes U+FFFD, the bytes ef bf bd.
    for (const auto& c : cases) EXPECT_EQ(Manual::VisibleText(c.html), c.text) << c.html;
}

TEST(ProgramManual, IsFoundInTheSourceTreeFromTheBuildFolder) {
    const std::string found = QtEnv().ManualDirectory();
    // kProgramManual contains "..", so both paths are brought to one form before they are
    // compared.
    EXPECT_EQ(fs::weakly_canonical(found), fs::weakly_canonical(kProgramManual));
    EXPECT_TRUE(Manual(found).Has("index.html"));
}

// Every link of every page leads to a page of the manual and, when it names
// one, to a section there; the pages load nothing from outside.
TEST(ProgramManual, EveryLinkLeadsToAnExistingPageAndSection) {
    const Manual manual(kProgramManual);
    const std::vector<std::string> pages = manual.Pages();
    // Without this, an empty or wrongly placed folder would pass, because the loop would have
    // nothing to check.
    ASSERT_FALSE(pages.empty());
    for (const std::string& file : pages) {
        SCOPED_TRACE(file);
        const Manual::Page* page = manual.Read(file);
        ASSERT_NE(page, nullptr);
        EXPECT_FALSE(page->title.empty());
        for (const std::string& link : page->links) {
            // Must stop the test and not just record a failure, as front() below is undefined on
            // an empty string.
            ASSERT_FALSE(link.empty());
            // A colon marks a scheme such as "http:" or "mailto:", which would lead out of the
            // manual.
            EXPECT_EQ(link.find(':'), std::string::npos) << "a link out of the manual: " << link;
            // A bare section link is relative to its own page: "#tls" in dcc.html is looked up as
            // "dcc.html#tls".
            const std::string target = link.front() == '#' ? file + link : link;
            EXPECT_TRUE(manual.Has(target)) << "broken link " << link;
        }
        std::ifstream in(kProgramManual + file);
        // The raw file is read because the parsed page offers links and text, while a script tag
        // or an import shows only in the markup. The empty braces stand for the end-of-stream
        // iterator.
        const std::string html((std::istreambuf_iterator<char>(in)), {});
        for (const char* outside : {"<script", "src=\"http", "href=\"http", "@import"})
            EXPECT_EQ(html.find(outside), std::string::npos) << outside;
    }
    for (const char* page : {"index.html", "getting-started.html", "remote.html", "dcc.html", "files.html",
                             "command-line.html", "commands.html", "identifiers.html"})
        EXPECT_TRUE(manual.Has(page)) << page;
}

TEST(ProgramManual, EveryHelpContextOpensAnExistingSection) {
    const Manual manual(kProgramManual);
    for (int context : {1, 2, 3, 19, 24, 69, 4, 25, 74, 64, 76, 75, 11, 66, 83, 58, 57, 65, 67, 70, 14}) {
        const std::string page = manual.ContextPage(context);
        // Checked apart from Has, which is false for an empty name too, so the output tells a
        // context without a row from one whose target is gone.
        EXPECT_FALSE(page.empty()) << "context " << context;
        EXPECT_TRUE(manual.Has(page)) << "context " << context << ": " << page;
    }
}

TEST(ProgramManual, SearchFindsTheSectionThatIsAboutIt) {
    const Manual manual(kProgramManual);
    const struct {
        const char* words;
        const char* first;
    } cases[] = {
        {"tls", "getting-started.html#tls"},
        {"resume", "dcc.html#resume"},
        {"auto-op", "remote.html#lists"},
        {"headless dialog", "command-line.html#dialogs"},
    };
    for (const auto& c : cases) {
        const auto hits = manual.Search(c.words);
        ASSERT_FALSE(hits.empty()) << c.words;
        // Only the first hit is fixed; the manual may grow further matches without breaking this
        // test.
        EXPECT_EQ(hits.front().page, c.first) << c.words << ": " << hits.front().title;
    }
}

}  // namespace
}  // namespace zolv::qt
