/*
 * Builds archives from a fixed set of files with every writer version, with and without
 * compression and with either key, then opens each one in four ways and checks that each file
 * reads back byte for byte. The four ways are from a memory block, read whole at once or in the
 * background, and streamed from the file. DamagedArchiveTest unscrambles a small image, edits one
 * header, folder, entry or name field, and scrambles it again. Each opening must then refuse it,
 * hold no image or file, and leave the caller's block as it was. The remaining tests cover keys,
 * opening a record twice, file info over the image, and reading one archive's files from several
 * threads, either while streamed or while its background load is still pending.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/file_fixtures.h"
#include "system/archive.h"
#include "system/archive_file.h"
#include "system/win_file.h"

namespace {

// "ソ" (0x83 0x5C) and "表" (0x95 0x5C) have a backslash as their trail byte.
const std::vector<FixtureFile>& Files() {
  // Text bytes pack well under compression, while random bytes and tiny files stay stored. Two
  // names hold a double-byte character whose trail byte is a backslash.
  static const std::vector<FixtureFile> files = {
      {"readme.txt", BytesOf("Moonlitcairn data\r\n")},
      {"empty.bin", {}},
      {"Map\\field.dat", RandomBytes(5000, 11)},
      {"Map\\Town\\story.txt", TextBytes(200000)},
      {"Graph\\ソース.png", RandomBytes(777, 12)},
      {"Graph\\表示.txt", TextBytes(3000)},
  };
  return files;
}

// Memory opens a caller's block. Whole reads the file in one go, WholeAsync does so in the
// background, and Streamed reads from the file as entries are read.
enum class Opening { Memory, Whole, WholeAsync, Streamed };
const Opening kOpenings[] = {Opening::Memory, Opening::Whole, Opening::WholeAsync, Opening::Streamed};

const char* Name(Opening o) {
  switch (o) {
    case Opening::Memory: return "memory";
    case Opening::Whole: return "whole";
    case Opening::WholeAsync: return "whole async";
    case Opening::Streamed: return "streamed";
  }
  return "";
}

// Every opening starts from a cleared record, because a record that is still open refuses a second
// open. Only Memory uses image, and the others use path. OpenArchiveWhole's last argument chooses
// the background load.
int Open(Archive* archive, Opening opening, Bytes* image, const char* path, const char* key = nullptr) {
  ClearArchive(archive);
  switch (opening) {
    case Opening::Memory:
      return OpenArchiveFromMemory(archive, image->data(), static_cast<int>(image->size()), key);
    case Opening::Whole: return OpenArchiveWhole(archive, path, key, 0);
    case Opening::WholeAsync: return OpenArchiveWhole(archive, path, key, 1);
    case Opening::Streamed: return OpenArchiveStreamed(archive, path, key);
  }
  return -1;
}

// The bytes of a file read through the archive, or "missing".
std::string ReadEntry(Archive* archive, const std::string& path) {
  ArchiveFile file;
  if (OpenArchiveEntry(&file, archive, path.c_str(), 0) != 0) return "missing";
  // One byte more than the entry's size is asked for, so a read that returned too much would show
  // as a mismatch. A result of 0 or less gives an empty string.
  std::string bytes(file.entry->size + 1, '\0');
  const int got = ReadArchiveFile(&file, bytes.data(), bytes.size());
  CloseArchiveFile(&file);
  bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return bytes;
}

std::string AsString(const Bytes& b) { return std::string(b.begin(), b.end()); }

// The loops cover 5 versions × compression × key choice, and each image is opened 4 ways. charset
// is expected to be 1 for version 4 only.
TEST(ArchiveTest, EveryVersionKeyAndOpeningReadsTheFilesByteEqual) {
  for (int version = 0; version <= 4; ++version) {
    for (bool compress : {false, true}) {
      for (bool secondKey : {false, true}) {
        ArchiveWriterOptions options;
        options.version = version;
        options.compress = compress;
        options.secondKey = secondKey;
        const Bytes image = MakeArchiveImage(Files(), options);
        ASSERT_FALSE(image.empty());
        WriteFileBytes("every.ARC", image);
        for (Opening opening : kOpenings) {
          SCOPED_TRACE(testing::Message() << "version " << version << " compress " << compress
                                          << " second key " << secondKey << " " << Name(opening));
          // A copy is opened, so afterwards it can be compared with image to check that the memory
          // opening hands the block back unchanged.
          Bytes block = image;
          Archive archive;
          ASSERT_EQ(Open(&archive, opening, &block, "every.ARC"), 0);
          EXPECT_EQ(archive.header.version, version);
          EXPECT_EQ(archive.charset, version == 4 ? 1 : 0);
          int packedFiles = 0;
          for (const FixtureFile& f : Files()) {
            EXPECT_EQ(ReadEntry(&archive, f.path), AsString(f.data)) << f.path;
            const ArchiveEntry* entry = FindArchiveFile(f.path.c_str(), &archive);
            ASSERT_NE(entry, nullptr);
            if (ArchiveEntryPackedSize(version, entry) != kArchiveStored) ++packedFiles;
          }
          // Text packs well; random bytes and tiny files stay stored.
          EXPECT_EQ(packedFiles, compress && version >= 2 ? 2 : 0);
          EXPECT_EQ(CloseArchive(&archive), 0);
          EXPECT_EQ(archive.image, nullptr);
          EXPECT_TRUE(block == image) << "the caller's block is given back as it was";
        }
      }
    }
  }
}

TEST(ArchiveTest, KeysDifferInTheirFirstTwoBytes) {
  uint8_t first[kArchiveKeySize], second[kArchiveKeySize];
  BuildArchiveKey(nullptr, first);
  BuildSecondArchiveKey(second);
  EXPECT_NE(first[0], second[0]);
  EXPECT_NE(first[1], second[1]);
  // So a second-key archive never passes the magic test under the first key.
  ArchiveWriterOptions options;
  options.secondKey = true;
  Bytes image = MakeArchiveImage(Files(), options);
  // The first call puts the two magic bytes back in plain form with the second key. The second
  // call scrambles them with the first key, and with differing key bytes they cannot read "AR".
  XorArchiveData(2, image.data(), 0, second);
  XorArchiveData(2, image.data(), 0, first);
  EXPECT_FALSE(image[0] == 'A' && image[1] == 'R');
}

// "abc" repeated fills 12 bytes exactly as the first 12 bytes of "abcabcabcabcXYZ" do, so bytes
// past 12 have no effect. Changing the 12th byte changes the key.
TEST(ArchiveTest, KeyStringsRepeatToTwelveBytes) {
  uint8_t a[kArchiveKeySize], b[kArchiveKeySize], c[kArchiveKeySize];
  BuildArchiveKey("abc", a);
  BuildArchiveKey("abcabcabcabcXYZ", b);
  BuildArchiveKey("abcabcabcabd", c);
  EXPECT_EQ(std::memcmp(a, b, kArchiveKeySize), 0);
  EXPECT_NE(std::memcmp(a, c, kArchiveKeySize), 0);
}

// An archive written with a key string is refused without it and opens with it. A second-key
// archive opens even when an unrelated key string is passed.
TEST(ArchiveTest, KeyStringArchivesNeedTheirKeyButSecondKeyArchivesOpenWithAny) {
  ArchiveWriterOptions keyed;
  keyed.keyString = "secret";
  Bytes image = MakeArchiveImage(Files(), keyed);
  Archive archive;
  ClearArchive(&archive);
  EXPECT_EQ(OpenArchiveFromMemory(&archive, image.data(), static_cast<int>(image.size()), nullptr), -1);
  ASSERT_EQ(OpenArchiveFromMemory(&archive, image.data(), static_cast<int>(image.size()), "secret"), 0);
  EXPECT_EQ(ReadEntry(&archive, "readme.txt"), AsString(Files()[0].data));
  CloseArchive(&archive);

  ArchiveWriterOptions second;
  second.secondKey = true;
  Bytes image2 = MakeArchiveImage(Files(), second);
  // The record is reused straight after CloseArchive with no ClearArchive in between.
  ASSERT_EQ(OpenArchiveFromMemory(&archive, image2.data(), static_cast<int>(image2.size()), "secret"), 0);
  EXPECT_EQ(ReadEntry(&archive, "Map\\field.dat"), AsString(Files()[2].data));
  CloseArchive(&archive);
}

// A second open fails in every way while the record is open. A second CloseArchive on a closed
// record returns 0.
TEST(ArchiveTest, AnOpenRecordMustBeClosedFirst) {
  Bytes image = MakeArchiveImage(Files());
  Bytes copy = image;
  Archive archive;
  ClearArchive(&archive);
  ASSERT_EQ(OpenArchiveFromMemory(&archive, image.data(), static_cast<int>(image.size()), nullptr), 0);
  EXPECT_EQ(OpenArchiveFromMemory(&archive, copy.data(), static_cast<int>(copy.size()), nullptr), -1);
  WriteFileBytes("twice.ARC", copy);
  EXPECT_EQ(OpenArchiveStreamed(&archive, "twice.ARC", nullptr), -1);
  EXPECT_EQ(OpenArchiveWhole(&archive, "twice.ARC", nullptr, 0), -1);
  CloseArchive(&archive);
  EXPECT_EQ(CloseArchive(&archive), 0);
}

// Compression is off, so the bytes at offset in the image are the file's own bytes. A streamed
// archive holds no image, so GetArchiveImage gives null.
TEST(ArchiveTest, ImageAndFileInfoGiveTheStoredBytes) {
  ArchiveWriterOptions options;
  options.compress = false;
  Bytes image = MakeArchiveImage(Files(), options);
  WriteFileBytes("info.ARC", image);
  Archive archive;
  ASSERT_EQ(Open(&archive, Opening::WholeAsync, &image, "info.ARC"), 0);
  int offset = -1, size = -1;
  ASSERT_EQ(GetArchiveFileInfo(&archive, "map\\FIELD.DAT", &offset, &size), 0);
  const uint8_t* bytes = GetArchiveImage(&archive);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(size, 5000);
  EXPECT_EQ(std::memcmp(bytes + offset, Files()[2].data.data(), 5000), 0);
  EXPECT_EQ(GetArchiveFileInfo(&archive, "map\\none.dat", &offset, &size), -1);
  CloseArchive(&archive);

  ASSERT_EQ(Open(&archive, Opening::Streamed, &image, "info.ARC"), 0);
  EXPECT_EQ(GetArchiveImage(&archive), nullptr);
  CloseArchive(&archive);
}

// Field editing on the unscrambled image of a small archive: root entries
// A.TXT and SUB, then SUB's entries B.BIN (packed) and C.BIN (stored, last).
class DamagedArchiveTest : public testing::Test {
 protected:
  void SetUp() override {
    image_ = MakeArchiveImage({{"a.txt", BytesOf("hello")},
                               {"sub\\b.bin", TextBytes(3000)},
                               {"sub\\c.bin", RandomBytes(100, 3)}});
    // The key built from a null key string is the one that opens MakeArchiveImage's default output
    // with a null key, so Damaged can unscramble with it.
    BuildArchiveKey(nullptr, key_);
  }

  // Scrambling happens over the whole image from offset 0, so the same call both unscrambles and
  // scrambles again. The damage edits the plain fields through h, and the opening then meets them
  // scrambled, as in a real archive.
  Bytes Damaged(const std::function<void(uint8_t* plain, ArchiveHeader* h)>& damage) {
    Bytes plain = image_;
    XorArchiveData(plain.size(), plain.data(), 0, key_);
    ArchiveHeader* h = reinterpret_cast<ArchiveHeader*>(plain.data());
    damage(plain.data(), h);
    XorArchiveData(plain.size(), plain.data(), 0, key_);
    return plain;
  }

  // Entries are 44 bytes and folder records 16 bytes, at offsets inside the table that starts at
  // tableOffset, and name offsets also count from that table start. With the layout above, entry 1
  // is SUB and folder 1 is SUB's record.
  static ArchiveEntry* Entry(uint8_t* plain, ArchiveHeader* h, int index) {
    return reinterpret_cast<ArchiveEntry*>(plain + h->tableOffset + h->entryTableOffset + index * 44);
  }
  static ArchiveDirectory* Dir(uint8_t* plain, ArchiveHeader* h, int index) {
    return reinterpret_cast<ArchiveDirectory*>(plain + h->tableOffset + h->directoryTableOffset + index * 16);
  }
  static uint8_t* NameRecord(uint8_t* plain, ArchiveHeader* h, int index) {
    return plain + h->tableOffset + Entry(plain, h, index)->nameOffset;
  }

  Bytes image_;
  uint8_t key_[kArchiveKeySize];
};

// For each of the 21 cases and each opening, the open must return -1, leave image and file null,
// and leave the block unchanged. In the name cases the name text begins 4 bytes into the record,
// so 8 'A's fill both units of A.TXT's name with no zero left.
TEST_F(DamagedArchiveTest, DamagedTablesAreRefusedAtOpenByEveryOpening) {
  using Damage = std::function<void(uint8_t*, ArchiveHeader*)>;
  struct Case {
    const char* what;
    Damage damage;
  };
  const Case cases[] = {
      {"version 5", [](uint8_t*, ArchiveHeader* h) { h->version = 5; }},
      {"table past the end", [](uint8_t*, ArchiveHeader* h) { h->tableSize += 1000; }},
      {"table offset wraps", [](uint8_t*, ArchiveHeader* h) { h->tableOffset = 0xFFFFFFF0; }},
      {"entry table outside", [](uint8_t*, ArchiveHeader* h) { h->entryTableOffset = h->tableSize + 1; }},
      {"folder table outside", [](uint8_t*, ArchiveHeader* h) { h->directoryTableOffset = h->tableSize - 8; }},
      {"data start past the end", [](uint8_t*, ArchiveHeader* h) { h->dataStart = 0x7FFFFFFF; }},
      {"root with a parent", [](uint8_t* p, ArchiveHeader* h) { Dir(p, h, 0)->parent = 16; }},
      {"too many entries", [](uint8_t* p, ArchiveHeader* h) { Dir(p, h, 0)->entryCount = 0x10000000; }},
      {"first entry outside", [](uint8_t* p, ArchiveHeader* h) { Dir(p, h, 1)->firstEntry = 0xFFFFFFF0; }},
      {"name outside", [](uint8_t* p, ArchiveHeader* h) { Entry(p, h, 2)->nameOffset = h->tableSize - 2; }},
      {"name without units", [](uint8_t* p, ArchiveHeader* h) { NameRecord(p, h, 0)[0] = 0; }},
      {"name units past the table", [](uint8_t* p, ArchiveHeader* h) { NameRecord(p, h, 3)[1] = 0x7F; }},
      {"name not terminated", [](uint8_t* p, ArchiveHeader* h) { std::memset(NameRecord(p, h, 0) + 4, 'A', 8); }},
      {"folder record outside", [](uint8_t* p, ArchiveHeader* h) { Entry(p, h, 1)->dataOffset = 4096; }},
      {"folder loops to the root", [](uint8_t* p, ArchiveHeader* h) { Entry(p, h, 1)->dataOffset = 0; }},
      {"folder with a wrong parent", [](uint8_t* p, ArchiveHeader* h) { Dir(p, h, 1)->parent = 32; }},
      {"stored data past the end", [](uint8_t* p, ArchiveHeader* h) { Entry(p, h, 3)->size += 1; }},
      {"stored data offset wraps", [](uint8_t* p, ArchiveHeader* h) { Entry(p, h, 3)->dataOffset = 0xFFFFFFFF; }},
      {"packed block below its header", [](uint8_t* p, ArchiveHeader* h) { Entry(p, h, 2)->packedSize = 8; }},
      {"packed block past the end", [](uint8_t* p, ArchiveHeader* h) { Entry(p, h, 2)->packedSize = 1 << 20; }},
      {"file of 2 GiB", [](uint8_t* p, ArchiveHeader* h) { Entry(p, h, 0)->size = 0x80000000u; }},
  };
  for (const Case& c : cases) {
    const Bytes damaged = Damaged(c.damage);
    WriteFileBytes("damaged.ARC", damaged);
    for (Opening opening : kOpenings) {
      Bytes block = damaged;
      Archive archive;
      EXPECT_EQ(Open(&archive, opening, &block, "damaged.ARC"), -1) << c.what << ", " << Name(opening);
      EXPECT_EQ(archive.image, nullptr);
      EXPECT_EQ(archive.file, nullptr);
      EXPECT_TRUE(block == damaged) << "a refused block is left as it was given";
    }
  }
  // This runs after every refused open, so a failed delete would point to a file one of them left
  // open.
  EXPECT_TRUE(DeleteFileA("damaged.ARC")) << "a failed open leaves no file open";
}

// Every cut from 0 bytes up to one byte short is refused from memory. A file one byte short is
// refused when streamed.
TEST_F(DamagedArchiveTest, EveryTruncationIsRefused) {
  for (size_t length = 0; length < image_.size(); ++length) {
    Bytes block(image_.begin(), image_.begin() + static_cast<long>(length));
    Archive archive;
    ClearArchive(&archive);
    EXPECT_EQ(OpenArchiveFromMemory(&archive, block.data(), static_cast<int>(length), nullptr), -1) << length;
  }
  WriteFileBytes("cut.ARC", Bytes(image_.begin(), image_.end() - 1));
  Archive archive;
  ClearArchive(&archive);
  EXPECT_EQ(OpenArchiveStreamed(&archive, "cut.ARC", nullptr), -1);
}

// The archive still opens, so the block header is checked only when an entry is opened. b.bin then
// fails to open while c.bin reads in full.
TEST_F(DamagedArchiveTest, PackedBlockWhoseSizesDifferFromItsEntryDoesNotOpen) {
  const Bytes damaged = Damaged([](uint8_t* p, ArchiveHeader* h) {
    ArchiveEntry* entry = Entry(p, h, 2);
    auto* block = reinterpret_cast<LzBlockHeader*>(p + h->dataStart + entry->dataOffset);
    block->unpackedSize += 1;
  });
  WriteFileBytes("block.ARC", damaged);
  for (Opening opening : kOpenings) {
    Bytes block = damaged;
    Archive archive;
    ASSERT_EQ(Open(&archive, opening, &block, "block.ARC"), 0) << Name(opening);
    EXPECT_EQ(ReadEntry(&archive, "sub\\b.bin"), "missing") << Name(opening);
    EXPECT_EQ(ReadEntry(&archive, "sub\\c.bin").size(), 100u) << Name(opening);
    CloseArchive(&archive);
  }
}

}  // namespace

namespace {

// Reads one stored file of a streamed archive again and again in small
// pieces, as a movie's picture thread and sound thread do side by side.
struct ConcurrentReader {
  // Each reader counts mismatches only from its own thread, so no two threads write the same
  // counter.
  Archive* archive;
  const char* path;
  const Bytes* expected;
  int mismatches;
};

// Twelve rounds, each reading in 397-byte pieces until a read returns 0 or less. 397 divides
// neither 5000 nor 200000, so every round ends on a short piece.
DWORD WINAPI ReadOverAndOver(void* parameter) {
  auto* reader = static_cast<ConcurrentReader*>(parameter);
  for (int round = 0; round < 12; ++round) {
    ArchiveFile file;
    if (OpenArchiveEntry(&file, reader->archive, reader->path, 0) != 0) {
      ++reader->mismatches;
      continue;
    }
    Bytes got;
    uint8_t piece[397];
    int n;
    while ((n = ReadArchiveFile(&file, piece, sizeof piece)) > 0) got.insert(got.end(), piece, piece + n);
    CloseArchiveFile(&file);
    if (got != *reader->expected) ++reader->mismatches;
  }
  return 0;
}

// IsArchiveFileEof is the call that settles the file's background read, so it has to wait for the
// archive lock.
DWORD WINAPI AskForTheEnd(void* parameter) {
  IsArchiveFileEof(static_cast<ArchiveFile*>(parameter));
  return 0;
}

// A read left running in the background is settled in the archive's one
// file; settled while another thread has just started its own read there,
// it would take that read's bookkeeping for its own and cut the other file
// short. So it waits for the archive's lock, which that thread holds.
TEST(ArchiveTest, ABackgroundReadIsSettledOnlyUnderTheArchiveLock) {
  ArchiveWriterOptions options;
  options.compress = false;
  WriteFileBytes("settle.ARC", MakeArchiveImage(Files(), options));
  Archive archive;
  ClearArchive(&archive);
  ASSERT_EQ(OpenArchiveStreamed(&archive, "settle.ARC", nullptr), 0);
  ArchiveFile file;
  // The last argument 1 opens the entry for the background read the test is about.
  ASSERT_EQ(OpenArchiveEntry(&file, &archive, "Map\\field.dat", 1), 0);
  Bytes got(5000);
  ASSERT_EQ(ReadArchiveFile(&file, got.data(), got.size()), 5000);
  EnterLazyLock(&archive.fileLock);  // as another file's read holds it
  HANDLE asker = CreateThread(nullptr, 0, AskForTheEnd, &file, 0, nullptr);
  ASSERT_NE(asker, nullptr);
  // With the lock held on this thread, the asker must still be waiting after 500 ms. Once the lock
  // is released it must finish.
  EXPECT_EQ(WaitForSingleObject(asker, 500), static_cast<DWORD>(WAIT_TIMEOUT));
  LeaveLazyLock(&archive.fileLock);
  EXPECT_EQ(WaitForSingleObject(asker, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
  CloseHandle(asker);
  // RandomBytes(5000, 11) is the same content as the fixture's Map\\field.dat.
  EXPECT_EQ(got, RandomBytes(5000, 11));
  CloseArchiveFile(&file);
  EXPECT_EQ(CloseArchive(&archive), 0);
}

TEST(ArchiveTest, FilesOfOneStreamedArchiveReadOnSeveralThreadsStayWhole) {
  ArchiveWriterOptions options;
  options.version = 4;
  options.compress = false;
  const Bytes image = MakeArchiveImage(Files(), options);
  WriteFileBytes("threads.ARC", image);
  Archive archive;
  ClearArchive(&archive);
  ASSERT_EQ(OpenArchiveStreamed(&archive, "threads.ARC", nullptr), 0);
  const Bytes field = RandomBytes(5000, 11);
  const Bytes text = TextBytes(200000);
  // Two readers share field.dat, so two reads of one file and one of another run side by side
  // through the archive's single file.
  ConcurrentReader readers[] = {{&archive, "Map\\field.dat", &field, 0},
                                {&archive, "Map\\Town\\story.txt", &text, 0},
                                {&archive, "Map\\field.dat", &field, 0}};
  HANDLE threads[3];
  for (int i = 0; i < 3; ++i) threads[i] = CreateThread(nullptr, 0, ReadOverAndOver, &readers[i], 0, nullptr);
  WaitForMultipleObjects(3, threads, TRUE, INFINITE);
  for (int i = 0; i < 3; ++i) {
    CloseHandle(threads[i]);
    EXPECT_EQ(readers[i].mismatches, 0) << readers[i].path;
  }
  EXPECT_EQ(CloseArchive(&archive), 0);
}


// One file of the archive read by each thread, all let go at once.
struct StartingReader {
  Archive* archive;
  HANDLE go;
  const FixtureFile* file;
  std::string got;
};

// Each thread blocks on the event first, so all reads begin as close together as the scheduler
// allows.
DWORD WINAPI ReadWhenLetGo(void* parameter) {
  auto* reader = static_cast<StartingReader*>(parameter);
  WaitForSingleObject(reader->go, INFINITE);
  reader->got = ReadEntry(reader->archive, reader->file->path);
  return 0;
}

// The first opens of an archive read whole in the background end its load
// (close its file, unscramble the image). Threads that open its files at the
// same moment must end it once between them: ended twice, the image would be
// scrambled again and its file closed twice.
TEST(ArchiveTest, FilesOfAnArchiveStillLoadingOpenedOnSeveralThreadsAtOnceStayWhole) {
  WriteFileBytes("loading.ARC", MakeArchiveImage(Files()));
  const size_t count = Files().size();
  // Forty rounds raise the chance of opens overlapping, and a failing round stops the loop.
  for (int round = 0; round < 40 && !HasFailure(); ++round) {
    Archive archive;
    ClearArchive(&archive);
    ASSERT_EQ(OpenArchiveWhole(&archive, "loading.ARC", nullptr, 1), 0);
    // The disk has delivered; ending the load is left to the opens.
    WaitForWinFileIdle(archive.pendingFile);
    // A manual-reset event that starts unset, so the single SetEvent releases every waiting thread
    // at once.
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::vector<StartingReader> readers(count);
    std::vector<HANDLE> threads(count);
    for (size_t i = 0; i < count; ++i) {
      readers[i] = {&archive, go, &Files()[i], ""};
      threads[i] = CreateThread(nullptr, 0, ReadWhenLetGo, &readers[i], 0, nullptr);
      ASSERT_NE(threads[i], nullptr);
    }
    SetEvent(go);
    WaitForMultipleObjects(static_cast<DWORD>(count), threads.data(), TRUE, INFINITE);
    for (size_t i = 0; i < count; ++i) {
      CloseHandle(threads[i]);
      EXPECT_EQ(readers[i].got, AsString(readers[i].file->data))
          << "round " << round << " " << readers[i].file->path;
    }
    CloseHandle(go);
    // After the opens, no load is left pending on the record.
    EXPECT_EQ(archive.loadPending, 0);
    EXPECT_EQ(CloseArchive(&archive), 0);
  }
}

}  // namespace
