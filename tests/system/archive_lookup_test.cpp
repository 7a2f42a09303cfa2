/*
 * Builds an archive image in memory from one small fixture tree, opens it from memory before each
 * test, and checks file lookups, folder changes, name keys, path splitting, wildcard matching and
 * searches against it. Found and Search wrap the lookup and search calls, and Found also checks
 * after every lookup that the current folder is back at root_, which SetUp records right after
 * opening. One test runs lookups on a byte copy of the open record held in write-watched pages, so
 * any write to the record shows up. The last test writes the same tree to disk and compares disk
 * searches with archive searches.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/file_fixtures.h"
#include "system/archive.h"
#include "system/archive_file.h"
#include "system/tracked_memory.h"
#include "system/win_file.h"

namespace {

// Paths ending in a separator with no bytes make empty folders ("Map\\Dungeon\\", "Sound\\").
// "Map\\Town.png" sits beside the folder "Map\\Town", so the lookup cases can ask for a file where
// a folder is expected and the reverse. The list is static so the archive image and the disk copy
// come from one list.
const std::vector<FixtureFile>& Tree() {
  static const std::vector<FixtureFile> files = {
      {"readme.txt", BytesOf("root")},
      {"Map\\a.png", BytesOf("a")},
      {"Map\\b.PNG", BytesOf("bb")},
      {"Map\\A.B.PNG", BytesOf("ab")},
      {"Map\\x.pn", BytesOf("x")},
      {"Map\\Town.png", BytesOf("town picture")},
      {"Map\\Town\\t.png", BytesOf("t")},
      {"Map\\Dungeon\\", {}},
      {"Map\\ソース.txt", BytesOf("so")},
      {"Sound\\", {}},
  };
  return files;
}

class ArchiveLookupTest : public testing::Test {
 protected:
  // ClearArchive comes before the open, and root_ is taken straight after it, so later checks can
  // tell whether a lookup or search moved the current folder. A failed ASSERT here ends the test
  // before its body runs.
  void SetUp() override {
    image_ = MakeArchiveImage(Tree());
    ClearArchive(&archive_);
    ASSERT_EQ(OpenArchiveFromMemory(&archive_, image_.data(), static_cast<int>(image_.size()), nullptr), 0);
    root_ = archive_.currentDirectory;
  }
  void TearDown() override { CloseArchive(&archive_); }

  // It returns the entry's stored spelling rather than the asked path, so the case tests see which
  // entry matched, and "null" when none did.
  std::string Found(const char* path) {
    const ArchiveEntry* entry = FindArchiveFile(path, &archive_);
    EXPECT_EQ(archive_.currentDirectory, root_) << "a lookup puts the current folder back";
    return entry ? GetArchiveEntryName(&archive_, entry) : "null";
  }

  // The names a search yields, in order.
  std::vector<std::string> Search(const char* path) {
    std::vector<std::string> names;
    FileFindData data;
    // FindFirstInArchive already fills data with the first name, hence the do-while. The loop ends
    // on the first nonzero return from FindNextInArchive, and a null state gives an empty list.
    ArchiveFindState* state = FindFirstInArchive(&archive_, path, &data);
    if (!state) return names;
    do names.push_back(data.name); while (FindNextInArchive(state, &data) == 0);
    FreeTrackedMemory(state);
    return names;
  }

  Bytes image_;
  Archive archive_;
  ArchiveDirectory* root_ = nullptr;
};

// The cases cover Latin case folding, both separators, a leading separator, a double separator, a
// folder asked for as a file, and a file name used as a middle folder, which must give "null".
TEST_F(ArchiveLookupTest, FilesAreFoundIgnoringTheCaseOfLatinLetters) {
  struct Case {
    const char* path;
    const char* found;
  };
  const Case cases[] = {
      {"readme.txt", "readme.txt"},
      {"README.TXT", "readme.txt"},
      {"map\\A.PNG", "a.png"},
      {"MAP/b.png", "b.PNG"},
      {"mAp\\toWN\\T.png", "t.png"},
      {"\\readme.txt", "readme.txt"},
      {"Map\\\\readme.txt", "readme.txt"},  // two separators restart at the root
      {"Map\\ソース.TXT", "ソース.txt"},
      {"Map\\Town.png", "Town.png"},
      {"Map", "null"},  // folders are not files
      {"Map\\Town", "null"},
      {"Map\\Town\\", "null"},
      {"Map\\none.png", "null"},
      {"none\\a.png", "null"},
      // A missing middle folder used to find the file named like it.
      {"readme.txt\\x", "null"},
      {"Map\\Town.png\\t.png", "null"},
      {"Map\\a.png\\a.png", "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(Found(c.path), c.found) << c.path;
}

// The third argument decides what a failed walk leaves behind. With 1 the current folder goes back
// to where the walk began. With 0 it stays where the walk stopped. ".." from the root fails with
// -1.
TEST_F(ArchiveLookupTest, ChangingFolders) {
  auto here = [this](const char* name) { return FindArchiveFile(name, &archive_) != nullptr; };
  EXPECT_EQ(ChangeArchiveDir(&archive_, "..", 1, nullptr), -1);
  EXPECT_EQ(archive_.currentDirectory, root_);
  ASSERT_EQ(ChangeArchiveDir(&archive_, "map\\town", 1, nullptr), 0);
  EXPECT_TRUE(here("T.PNG"));
  EXPECT_EQ(ChangeArchiveDir(&archive_, ".", 1, nullptr), 0);
  EXPECT_TRUE(here("T.PNG"));
  ASSERT_EQ(ChangeArchiveDir(&archive_, "..", 1, nullptr), 0);
  EXPECT_TRUE(here("a.png"));
  EXPECT_EQ(ChangeArchiveDir(&archive_, "/", 1, nullptr), 0);
  EXPECT_EQ(archive_.currentDirectory, root_);

  ArchiveNameKey key;
  // The walk stops at "Nope", so "Deeper" is never tried. The key comes back holding the
  // upper-cased name of the component that was missing.
  EXPECT_EQ(ChangeArchiveDir(&archive_, "Map\\Nope\\Deeper", 1, &key), -1);
  EXPECT_EQ(archive_.currentDirectory, root_);
  EXPECT_STREQ(reinterpret_cast<const char*>(key.name), "NOPE");
  EXPECT_EQ(ChangeArchiveDir(&archive_, "Map\\Nope\\Deeper", 0, nullptr), -1);
  // The walk got as far as Map, so a.png is found without any folder in the path.
  EXPECT_TRUE(here("a.png")) << "without restoring it stays where the walk stopped";
  ChangeArchiveDir(&archive_, "\\", 0, nullptr);
}

// Files of one archive are opened on several threads at once (a movie's
// pictures and sound beside the game's own loads), so a lookup may only read
// the archive's record: a current folder moved during a walk, even when put
// back before returning, sends a lookup on another thread into the wrong folder.
TEST_F(ArchiveLookupTest, LookupsOnlyReadTheArchiveRecord) {
  // A copy of the open record alone in pages whose writes the system counts.
  void* pages = VirtualAlloc(nullptr, sizeof(Archive), MEM_RESERVE | MEM_COMMIT | MEM_WRITE_WATCH,
                             PAGE_READWRITE);
  ASSERT_NE(pages, nullptr);
  auto* shared = static_cast<Archive*>(pages);
  // A byte copy, so pointers inside still lead to archive_'s data. Lookups get this copy as their
  // record, and a write to it marks its page even if the old value is put back.
  std::memcpy(shared, &archive_, sizeof(Archive));
  const struct {
    const char* name;
    bool (*lookup)(Archive* archive);
  } cases[] = {
      {"a file two folders down",
       [](Archive* a) { return FindArchiveFile("Map\\Town\\t.png", a) != nullptr; }},
      {"a missing middle folder",
       [](Archive* a) { return FindArchiveFile("Map\\Nope\\t.png", a) == nullptr; }},
      {"a folder asked for as a file", [](Archive* a) { return FindArchiveFile("Map\\Town", a) == nullptr; }},
      {"where a file's bytes lie",
       [](Archive* a) {
         int offset = 0, size = 0;
         return GetArchiveFileInfo(a, "map\\town\\T.PNG", &offset, &size) == 0 && size == 1;
       }},
      {"a search in a sub-folder",
       [](Archive* a) {
         // Only whether a state came back is checked; it is freed first so the case allocates
         // nothing that outlives it.
         FileFindData data;
         ArchiveFindState* state = FindFirstInArchive(a, "Map\\Town\\*", &data);
         FreeTrackedMemory(state);
         return state != nullptr;
       }},
      {"a stored file opened and read",
       [](Archive* a) {
         ArchiveFile file;
         if (OpenArchiveEntry(&file, a, "Map\\Town.png", 0) != 0) return false;
         char bytes[16] = {};
         const int got = ReadArchiveFile(&file, bytes, sizeof bytes);
         CloseArchiveFile(&file);
         // 12 is the length of "town picture". The zeroed 16-byte buffer ends the string right
         // after the bytes read.
         return got == 12 && std::string(bytes) == "town picture";
       }},
  };
  for (const auto& c : cases) {
    // Resetting before each case makes the count that follows belong to that case alone.
    ASSERT_EQ(ResetWriteWatch(pages, sizeof(Archive)), 0u);
    EXPECT_TRUE(c.lookup(shared)) << c.name;
    void* written[4];
    ULONG_PTR count = 4;
    DWORD pageSize = 0;
    // Flags 0 read the watch without resetting it. count goes in as the capacity of written and
    // comes out as the number of written pages.
    ASSERT_EQ(GetWriteWatch(0, pages, sizeof(Archive), written, &count, &pageSize), 0u);
    EXPECT_EQ(count, 0u) << c.name << " wrote the archive's record";
  }
  VirtualFree(pages, 0, MEM_RELEASE);
}

// A component ends at a backslash ("a\\b" gives "A"), and double-byte characters pass through
// unchanged. The name and its terminating zero are padded to 4-byte units: "abc" plus the zero
// fits one unit, while "abcd" needs two. byteSum adds the upper-cased name bytes only, so for
// "abcd" it is 65+66+67+68 = 266.
TEST_F(ArchiveLookupTest, NameKeysAreUpperCasedPaddedAndSummed) {
  struct Case {
    const char* component;
    const char* name;
    int units, length;
  };
  const Case cases[] = {
      {"abc", "ABC", 1, 3}, {"abcd", "ABCD", 2, 4}, {"a\\b", "A", 1, 1}, {"aソb", "AソB", 2, 4}, {"", "", 1, 0}};
  for (const Case& c : cases) {
    ArchiveNameKey key;
    int length = -1;
    ASSERT_EQ(MakeArchiveNameKey(&key, &archive_, c.component, &length), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(key.name), c.name) << c.component;
    EXPECT_EQ(key.unitCount, c.units) << c.component;
    EXPECT_EQ(length, c.length) << c.component;
    unsigned sum = 0;
    for (const char* p = c.name; *p; ++p) sum += static_cast<uint8_t>(*p);
    EXPECT_EQ(key.byteSum, sum) << c.component;
    // The last byte of the last unit is always zero, whether it is the terminator or padding.
    EXPECT_EQ(key.name[key.unitCount * 4 - 1], 0);
  }
  ArchiveNameKey key;
  // The length limit falls between 1020 and 1021 characters.
  EXPECT_EQ(MakeArchiveNameKey(&key, &archive_, std::string(1021, 'n').c_str(), nullptr), -1);
  EXPECT_EQ(MakeArchiveNameKey(&key, &archive_, std::string(1020, 'n').c_str(), nullptr), 0);
}

// A name splits off at the last backslash, slash or colon, and without any of them the folder is
// empty. "a\\ソ" keeps the whole double-byte character as the name even though its trail byte is a
// backslash.
TEST_F(ArchiveLookupTest, SplittingPaths) {
  struct Case {
    const char* path;
    const char* name;
    const char* folder;
  };
  const Case cases[] = {{"a\\b\\c.png", "c.png", "a\\b"}, {"c.png", "c.png", ""}, {"x:y", "y", "x"},
                        {"a/b", "b", "a"},                {"ソ", "ソ", ""},         {"a\\ソ", "ソ", "a"}};
  for (const Case& c : cases) {
    char name[64], folder[64];
    SplitArchivePath(c.path, &archive_, name, folder);
    EXPECT_STREQ(name, c.name) << c.path;
    EXPECT_STREQ(folder, c.folder) << c.path;
  }
}

// MatchArchiveWildcard returns 0 on a match. "ABAB" against "*AB" needs backtracking: the star
// first takes nothing, A and B match, but "AB" is then left over with the pattern used up, so the
// star retries. After it takes "AB", the rest matches.
TEST_F(ArchiveLookupTest, WildcardsMatchWithBacktracking) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  };
  const Case cases[] = {
      {"A.B.PNG", "*.PNG", true},  // the first "." is not the one that matters
      {"A.PNG", "*.PNG", true},   {"A.PNGX", "*.PNG", false}, {"ABAB", "*AB", true},
      {"AXBXB", "A*B", true},     {"A", "*", true},           {"", "*", true},
      {"A", "?", true},           {"AB", "?", false},         {"A", "??", false},
      {"A", "A.*", true},  // trailing dots and stars match nothing at the end, as on disk
      {"A", "*.*", true},         {"A", "A.", true},          {"A", ".*", false},
      {"ABC", "ABC.?", false},    {"X.PNG", "*.P?G", true},   {"ソース.TXT", "*ス.TXT", true},
      {"ソース.TXT", "?ース.TXT", true},  // "?" takes a whole double-byte character
      {"ソ", "?", true},          {"ソース", "*\\", false},  // a trail byte is not a separator
      {".", "?", true},           {"..", "*.PNG", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchArchiveWildcard(c.name, c.pattern, &archive_) == 0, c.matches)
        << c.name << " against " << c.pattern;
  }
}

// The expected lists put "." first, ".." only below the root, then files and folders mixed in the
// order of their upper-cased names compared byte by byte.
TEST_F(ArchiveLookupTest, SearchesYieldDotsThenEntriesInTableOrder) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(Search("*"), (Names{".", "Map", "readme.txt", "Sound"})) << "no \"..\" in the root";
  EXPECT_EQ(Search("map\\*"), (Names{".", "..", "A.B.PNG", "a.png", "b.PNG", "Dungeon", "Town", "Town.png",
                                     "x.pn", "ソース.txt"}));
  // The dot entries and the folders are left out, since they do not match "*.png". "x.pn" is left
  // out because its extension is too short.
  EXPECT_EQ(Search("Map\\*.png"), (Names{"A.B.PNG", "a.png", "b.PNG", "Town.png"}));
  EXPECT_EQ(Search("Map\\Dungeon\\*"), (Names{".", ".."}));
  // A pattern that matches nothing and a missing folder both give a null state.
  EXPECT_TRUE(Search("Map\\*.none").empty());
  EXPECT_TRUE(Search("Nope\\*").empty());
  EXPECT_EQ(archive_.currentDirectory, root_);
}

// "Map\\T*" yields the folder Town, then the file Town.png with its 12 bytes, then -1. Only a
// lower bound on the year is checked.
TEST_F(ArchiveLookupTest, SearchFillsFindDataAndAdvancesWithoutIt) {
  FileFindData data;
  ArchiveFindState* state = FindFirstInArchive(&archive_, "Map\\T*", &data);
  ASSERT_NE(state, nullptr);
  EXPECT_STREQ(data.name, "Town");
  EXPECT_EQ(data.isDirectory, 1);
  EXPECT_EQ(FindNextInArchive(state, &data), 0);
  EXPECT_STREQ(data.name, "Town.png");
  EXPECT_EQ(data.isDirectory, 0);
  EXPECT_EQ(data.sizeLow, 12u);
  EXPECT_EQ(data.sizeHigh, 0u);
  EXPECT_GE(data.lastWriteTime.year, 1999);
  EXPECT_EQ(FindNextInArchive(state, &data), -1);
  FreeTrackedMemory(state);

  // With null find data the first call still takes ".", and the next call takes "..". So the call
  // with data gets "A.B.PNG".
  state = FindFirstInArchive(&archive_, "Map\\*", nullptr);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(FindNextInArchive(state, nullptr), 0);
  EXPECT_EQ(FindNextInArchive(state, &data), 0);
  EXPECT_STREQ(data.name, "A.B.PNG") << "a search without find data still advances";
  FreeTrackedMemory(state);
}

// The same patterns against the same tree on disk and in the archive.
TEST_F(ArchiveLookupTest, WildcardSearchesFindWhatTheDiskSearchFinds) {
  WriteTree("disk", Tree());
  const char* patterns[] = {"*",   "*.*",  "*.PNG", "*.png", "A*",   "A.*",   "?.PNG",  "???",     "*B*",
                            "*.", "A.B.*", "T*N",  "*.P?G", "TOWN*", "*X",   "?????", "ソ*",     "*ス.txt"};
  for (const char* pattern : patterns) {
    std::vector<std::string> onDisk;
    FileFindData data;
    const intptr_t find = FindFirstWinFile((std::string("disk\\Map\\") + pattern).c_str(), &data);
    if (find != -1) {
      do onDisk.push_back(data.name); while (FindNextWinFile(find, &data) == 0);
      FindCloseWinFile(find);
    }
    std::vector<std::string> inArchive = Search((std::string("Map\\") + pattern).c_str());
    std::sort(onDisk.begin(), onDisk.end());
    std::sort(inArchive.begin(), inArchive.end());
    EXPECT_EQ(inArchive, onDisk) << pattern;
  }
  RemoveTree("disk");
}

}  // namespace
