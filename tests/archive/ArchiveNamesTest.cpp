/*
 * Pins down the text forms the archive accepts: name patterns, dates, times of day, folders and
 * video names. A pattern must work both ways, from a time to a file name and back, because a
 * picture's time is read from its name. Refusals are checked beside the good forms, and where a
 * reason is examined it must name the setting.
 */
#include "archive/ArchiveNamePattern.h"
#include "archive/ArchiveSettings.h"
#include "config/ConfigTree.h"
#include "config/Settings.h"

#include <gtest/gtest.h>

#include "ArchiveTestSupport.h"

namespace stillwave {
namespace {

TEST(ArchiveNamePattern, RefusesPatternsWhoseNamesCannotBeToldApartOrLeaveTheFolder)
{
    // A date without a time of day is enough: on 3 January 2027 the last one gives
    // cam-003-27%.png.
    for (const char* pattern : {"%Y/%m/%d/%H%M%S.jpg", "%F_%T.jpg", "cam-%j-%y%%.png"}) {
        EXPECT_TRUE(ArchiveNamePattern::Make(pattern, nullptr)) << pattern;
    }
    // Among these are a path that climbs out, an absolute one, an empty folder part and a percent
    // sign with nothing after it.
    for (const char* pattern : {"%a/%H%M.jpg", "%s.jpg", "../%Y/%H%M%S.jpg", "/tmp/%H.jpg",
                                "%Y//%H.jpg", "%Y/%H%", ""}) {
        std::string reason;
        EXPECT_FALSE(ArchiveNamePattern::Make(pattern, &reason)) << pattern;
        EXPECT_NE(reason.find("ArchiveName"), std::string::npos) << reason;
    }
}

TEST(ArchiveNamePattern, KnowsItsOwnNamesAndReadsTheirTimeBack)
{
    const auto pattern = ArchiveNamePattern::Make("%Y/%m/%d/%H%M%S.jpg", nullptr);
    ASSERT_TRUE(pattern);
    const std::time_t when = test::LocalTime(2027, 1, 3, 9, 5, 7);
    std::tm local{};
    localtime_r(&when, &local);
    const std::string name = *pattern->Expand(local, nullptr);
    EXPECT_EQ(name, "2027/01/03/090507.jpg");
    std::time_t taken = 0;
    EXPECT_TRUE(pattern->Matches(name, &taken));
    EXPECT_EQ(taken, when);

    // Near misses among them: five digits for six, a suffix after the name, a one-digit month, a
    // letter O for a zero, a month 13.
    for (const char* foreign : {"2027/01/03/90507.jpg", "2027/01/03/090507.jpg.bak",
                                "2027/01/03/holiday.jpg", "2027/1/03/090507.jpg", "notes.txt",
                                "2027/01/03/0905O7.jpg", "2027/13/03/090507.jpg"}) {
        EXPECT_FALSE(pattern->Matches(foreign, nullptr)) << foreign;
    }
    // %F and %T are spelt out; a pattern without a date leaves the time to the file's own.
    const auto spelt = ArchiveNamePattern::Make("%F_%T.jpg", nullptr);
    EXPECT_TRUE(spelt->Matches("2027-01-03_09:05:07.jpg", &taken));
    EXPECT_EQ(taken, when);
    const auto timeOnly = ArchiveNamePattern::Make("%H%M%S.jpg", nullptr);
    // 42 is a marker: Matches must succeed and still leave it alone, as the name holds no date.
    taken = 42;
    EXPECT_TRUE(timeOnly->Matches("090507.jpg", &taken));
    EXPECT_EQ(taken, 42);
}

TEST(ArchiveSettings, ReadsDatesAndTimesOfDayStrictly)
{
    EXPECT_EQ(ParseLocalDateTime("2027-01-03"), test::LocalTime(2027, 1, 3));
    EXPECT_EQ(ParseLocalDateTime("2027-01-03T12:30"), test::LocalTime(2027, 1, 3, 12, 30));
    // 31 February must be refused, not rolled over to 3 March as mktime would do.
    for (const char* bad : {"2027-02-31", "2027-1-3", "2027-01-03 12:30", "2027-01-03T24:00",
                            "2027-01-03T12:60", "2027-00-10", "yesterday", ""})
        EXPECT_FALSE(ParseLocalDateTime(bad)) << bad;
    // The result is in minutes since midnight, so 23:59 is 1439.
    EXPECT_EQ(ParseTimeOfDay("00:30"), 30);
    EXPECT_EQ(ParseTimeOfDay("23:59"), 23 * 60 + 59);
    for (const char* bad : {"24:00", "7:30", "07:3", "07-30", ""})
        EXPECT_FALSE(ParseTimeOfDay(bad)) << bad;
}

TEST(ArchiveSettings, TheFolderIsInTheProgramFolderUnlessAnAbsoluteOneIsChosen)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "/home/me/prog/Archive"}, {"pictures", "/home/me/prog/pictures"},
        {"/srv/cam", "/srv/cam"}};
    for (const auto& [stored, resolved] : cases) {
        ConfigTree tree;
        Settings(tree).SetText(SettingId::ArchiveFolder, stored);
        EXPECT_EQ(ArchiveSettings::Read(tree, "/home/me/prog").folder, resolved) << stored;
    }
}

TEST(ArchiveSettings, VideoNamesStayInTheArchiveFolder)
{
    const std::time_t day = test::LocalTime(2027, 1, 2);
    EXPECT_EQ(TimelapseNameFor("timelapse-%Y-%m-%d.mp4", day, nullptr),
              "timelapse-2027-01-02.mp4");
    std::string reason;
    // Unlike a picture pattern, a video name may hold no folder, not even one inside the archive.
    EXPECT_FALSE(TimelapseNameFor("videos/%Y.mp4", day, &reason));
    EXPECT_FALSE(TimelapseNameFor("../%Y.mp4", day, &reason));
    EXPECT_NE(reason.find("TimelapseName"), std::string::npos) << reason;
}

}  // namespace
}  // namespace stillwave
