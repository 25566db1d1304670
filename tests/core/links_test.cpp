// "data\links.txt": scrambled text whose first two lines give the links,
// each the line's first token with the HTTP scheme in front.
#include "TempGameFolder.h"

#include "core/FileWriter.h"
#include "core/LinkStrings.h"

namespace
{
class LinksTest : public TempGameFolderTest
{
protected:
    LinksTest() : TempGameFolderTest("kovrant_links") {}
    void SetUp() override
    {
        TempGameFolderTest::SetUp();
        std::filesystem::create_directories("Data");
    }
    void WriteScrambled(const std::string& text)
    {
        CPFileWriter writer("data\\links.txt", true);
        writer.Write(text.data(), int(text.size()));
        ASSERT_EQ(writer.Save(), S_OK);
    }
};
} // namespace

TEST_F(LinksTest, EachLinkIsTheFirstTokenOfItsLineWithTheSchemeInFront)
{
    struct Case
    {
        const char* file;
        CPLinkStrings links;
    };
    const Case cases[] = {
        {"kovrant.example.org/home more words\r\nsecond.example.org\r\nthird.example.org\r\n",
         {"http://kovrant.example.org/home", "http://second.example.org"}},
        {"\"spaced name.example.org/a b\" tail\n", {"http://spaced name.example.org/a b", "http://"}},
        // A line holding "//" is a comment to the text reader, scheme or not.
        {"http://dropped.example.org\nkept.example.org\n", {"http://kept.example.org", "http://"}},
        {"", {"http://", "http://"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        WriteScrambled(c.file);
        CPLinkStrings links;
        EXPECT_TRUE(ReadLinkStrings("data\\links.txt", links));
        EXPECT_EQ(links, c.links);
    }
}

TEST_F(LinksTest, AMissingFileLeavesTheSchemeAlone)
{
    CPLinkStrings links = {"old", "old"};
    EXPECT_FALSE(ReadLinkStrings("data\\links.txt", links));
    EXPECT_EQ(links, (CPLinkStrings{"http://", "http://"}));
}
