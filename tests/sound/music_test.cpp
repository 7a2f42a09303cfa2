// Music records on the platform's own devices: a DirectMusic segment of a
// MIDI tune made here, played by the real performance, and the MCI sequencer
// opened on the same tune. The library keeps no MIDI loader, so each test
// makes its record as a loader would and hands it to the library.
#include <windows.h>
#include <mmsystem.h>
#include <dmusici.h>

#include <stdio.h>
#include <string.h>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Ombrel.h"
#include "sound/music.h"
#include "sound/sound_record.h"
#include "sound/sound_services.h"
#include "sound/sound_state.h"
#include "support/library_session.h"
#include "support/sound_fixtures.h"
#include "system/system_state.h"
#include "system/tracked_memory.h"

namespace {

constexpr GUID kClsidSegment = {
    0xd2ac2882, 0xb39b, 0x11d1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xb1, 0xbd}};
constexpr GUID kIidSegment8 = {
    0xc6784488, 0x41a3, 0x418f, {0xaa, 0x15, 0xb3, 0x50, 0x93, 0xba, 0x42, 0xd4}};

// A type-0 MIDI file of rising eighth notes at 120 beats a minute.
std::vector<uint8_t> MakeMidiTune(int notes) {
  std::vector<uint8_t> track;
  for (int n = 0; n < notes; ++n) {
    const uint8_t key = static_cast<uint8_t>(60 + n);
    const uint8_t events[] = {0x00, 0x90, key, 100, 0x30, 0x80, key, 0};
    track.insert(track.end(), events, events + sizeof events);
  }
  const uint8_t end[] = {0x00, 0xFF, 0x2F, 0x00};
  track.insert(track.end(), end, end + sizeof end);
  std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
                               'M', 'T', 'r', 'k'};
  const uint32_t size = static_cast<uint32_t>(track.size());
  for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<uint8_t>(size >> shift));
  file.insert(file.end(), track.begin(), track.end());
  return file;
}

// Stores a playing record as a loader would: the image copied into tracked
// memory, the segment (or none, for MCI) owned by the record.
int AddMusicRecord(const std::vector<uint8_t>& midi, void* segment) {
  auto& table = GetSoundSystemState().music;
  int check = 0;
  const int slot = ChooseSoundTableSlot(table, -1, &check);
  if (slot < 0) return -1;
  auto* record = static_cast<MusicRecord*>(TRACKED_ALLOC_ZEROED(sizeof(MusicRecord)));
  record->checkId = check;
  record->midiBytes = static_cast<int>(midi.size());
  record->midiImage = static_cast<uint8_t*>(TRACKED_ALLOC(midi.size()));
  memcpy(record->midiImage, midi.data(), midi.size());
  record->segment = segment;
  record->playing = 1;
  return StoreSoundTableRecord(table, slot, -1, record);
}

MusicRecord* Record(int handle) { return LookupSoundTable(GetSoundSystemState().music, handle); }

IDirectMusicPerformance8* Performance() {
  return static_cast<IDirectMusicPerformance8*>(GetSoundSystemState().directMusicPerformance);
}

// A segment of the tune from the real loader, downloaded to the real
// performance and played on it.
IDirectMusicSegment8* PlayTuneSegment(std::vector<uint8_t>& tune) {
  auto* loader = static_cast<IDirectMusicLoader8*>(GetSoundSystemState().directMusicLoader);
  DMUS_OBJECTDESC desc = {};
  desc.dwSize = sizeof desc;
  desc.dwValidData = DMUS_OBJ_CLASS | DMUS_OBJ_MEMORY;
  desc.guidClass = kClsidSegment;
  desc.pbMemData = tune.data();
  desc.llMemLength = static_cast<LONGLONG>(tune.size());
  IDirectMusicSegment8* segment = nullptr;
  if (FAILED(loader->GetObject(&desc, kIidSegment8, reinterpret_cast<void**>(&segment))) ||
      !segment) {
    return nullptr;
  }
  if (FAILED(segment->Download(Performance())) ||
      FAILED(Performance()->PlaySegmentEx(segment, nullptr, nullptr, 0, 0, nullptr, nullptr,
                                          nullptr))) {
    segment->Release();
    return nullptr;
  }
  return segment;
}

class DirectMusicModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GetSoundSystemState().midiMode = 1;
    sound_ = std::make_unique<SoundSystemScope>();
    ASSERT_EQ(sound_->result(), 0);
    ASSERT_EQ(GetSoundSystemState().midiMode, 1) << "the platform gave no DirectMusic";
  }
  void TearDown() override {
    sound_.reset();
    GetSoundSystemState().midiMode = 0;
  }
  std::unique_ptr<SoundSystemScope> sound_;
};

// The performance's own answers move the record: its first "plays" marks the
// segment started, and once started a "does not play" ends it. The model
// applies that rule to the answer read just before each pass. (Under Wine the
// performance loads, downloads and plays the segment, and answers S_FALSE (1)
// to every question whether it plays, so the record stays playing and not
// started until it is stopped.)
TEST_F(DirectMusicModeTest, ASegmentIsFollowedStoppedAndDeleted) {
  const MemoryTotals before = CurrentMemoryTotals();
  std::vector<uint8_t> tune = MakeMidiTune(8);
  IDirectMusicSegment8* segment = PlayTuneSegment(tune);
  ASSERT_NE(segment, nullptr);
  const int handle = AddMusicRecord(tune, segment);
  ASSERT_NE(handle, -1);
  MusicRecord* record = Record(handle);
  EXPECT_EQ(GetMusicPlayState(handle), 1);
  int started = 0, playing = 1;
  for (int pass = 0; pass < 20; ++pass) {
    const bool plays = Performance()->IsPlaying(segment, nullptr) == S_OK;
    if (!started) {
      if (plays) started = 1;
    } else if (!plays) {
      playing = 0;
    }
    EXPECT_EQ(ProcessMusicPlayState(), 0);
    EXPECT_EQ(record->started, started) << "pass " << pass;
    EXPECT_EQ(record->playing, playing) << "pass " << pass;
    Sleep(50);
  }
  EXPECT_EQ(StopMusicHandle(handle), 0);
  EXPECT_EQ(record->playing, 0);
  EXPECT_EQ(record->started, 0);
  EXPECT_EQ(GetMusicPlayState(handle), 0);
  EXPECT_NE(Performance()->IsPlaying(segment, nullptr), S_OK);
  EXPECT_EQ(DeleteMusicHandle(handle), 0);
  EXPECT_EQ(GetMusicPlayState(handle), -1);
  EXPECT_EQ(DeleteMusicHandle(handle), -1);
  EXPECT_EQ(CurrentMemoryTotals(), before) << "the image and the record are freed";
}

// The library's own music ends with the library: a music record, still
// playing, is stopped and deleted; so is a sound.
TEST_F(DirectMusicModeTest, LibraryMusicIsStoppedAndDeletedByItsKind) {
  const MemoryTotals before = CurrentMemoryTotals();
  SoundSystemState& state = GetSoundSystemState();
  std::vector<uint8_t> tune = MakeMidiTune(8);
  IDirectMusicSegment8* segment = PlayTuneSegment(tune);
  ASSERT_NE(segment, nullptr);
  const int music = AddMusicRecord(tune, segment);
  ASSERT_NE(music, -1);
  state.libraryMusicSet = 1;
  state.libraryMusicIsSound = 0;
  state.libraryMusicHandle = music;
  EXPECT_EQ(StopLibraryMusic(), 0);
  EXPECT_NE(Performance()->IsPlaying(segment, nullptr), S_OK);
  EXPECT_EQ(GetMusicPlayState(music), -1);
  EXPECT_EQ(state.libraryMusicSet, 0);
  EXPECT_EQ(state.libraryMusicHandle, -1);
  EXPECT_EQ(CurrentMemoryTotals(), before);

  const SoundBytes wave = MakePcmWave(1, 8000, 16, ToneSamples16(8000, 1, 8000, 440));
  const int sound = CreateSoundHandleFromMemory(wave.data(), static_cast<int>(wave.size()), 1, -1);
  ASSERT_NE(sound, -1);
  ASSERT_EQ(PlaySoundHandle(sound, kSoundPlayLoop, 1), 0);
  state.libraryMusicSet = 1;
  state.libraryMusicIsSound = 1;
  state.libraryMusicHandle = sound;
  EXPECT_EQ(StopLibraryMusic(), 0);
  EXPECT_EQ(CheckSoundHandlePlaying(sound), -1);
  EXPECT_EQ(state.libraryMusicSet, 0);
  EXPECT_EQ(StopLibraryMusic(), 0) << "nothing left to end";
}

// The MCI path on the platform's sequencer. MM_MCINOTIFY, which the device
// posts at the end of a play, reaches the library through its window; with
// the loop set the library plays the tune again from the start. A stop
// closes the device and deletes the temporary MIDI file. (Here there is no
// MIDI output: Wine opens the sequencer and takes a play that does not wait,
// but refuses one that waits with MCIERR_SEQ_PORT_MAPNODEVICE, 339.)
class MciMusicTest : public StartedLibraryTest {};

TEST_F(MciMusicTest, TheLoopReplaysAndAStopClosesTheSequencer) {
  ASSERT_EQ(GetSoundSystemState().midiMode, 0);
  const auto send = GetSystemState().dlls.winmm.mciSendCommandA;
  ASSERT_NE(send, nullptr);
  const std::vector<uint8_t> tune = MakeMidiTune(4);
  char path[MAX_PATH] = "";
  char folder[MAX_PATH] = "";
  ASSERT_NE(GetTempPathA(sizeof folder, folder), 0u);
  ASSERT_NE(GetTempFileNameA(folder, "tmp", 0, path), 0u);
  FILE* file = fopen(path, "wb");
  ASSERT_NE(file, nullptr);
  fwrite(tune.data(), 1, tune.size(), file);
  fclose(file);
  MCI_OPEN_PARMSA open = {};
  open.lpstrDeviceType = "sequencer";
  open.lpstrElementName = path;
  ASSERT_EQ(send(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open)),
            0u);
  MciState& mci = GetSoundSystemState().mci;
  mci.deviceId = open.wDeviceID;
  mci.tempMidiFile = 1;
  strcpy(mci.tempMidiPath, path);
  mci.playing = 1;
  mci.loop = 1;
  const int handle = AddMusicRecord(tune, nullptr);
  ASSERT_NE(handle, -1);

  PostMessageA(GetMainWindow(), MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, open.wDeviceID);
  DrainMessages();
  MCI_STATUS_PARMS status = {};
  status.dwItem = MCI_STATUS_MODE;
  EXPECT_EQ(send(open.wDeviceID, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&status)),
            0u);
  EXPECT_EQ(status.dwReturn, static_cast<DWORD_PTR>(MCI_MODE_PLAY)) << "played again";
  EXPECT_EQ(mci.playing, 1);
  EXPECT_EQ(GetMusicPlayState(handle), 1);

  EXPECT_EQ(StopMusicHandle(handle), 0);
  EXPECT_EQ(mci.loop, 0);
  EXPECT_EQ(mci.playing, 0);
  EXPECT_EQ(GetMusicPlayState(handle), 0);
  EXPECT_EQ(send(open.wDeviceID, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&status)),
            static_cast<MCIERROR>(MCIERR_INVALID_DEVICE_ID))
      << "the device was closed";
  EXPECT_EQ(GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES) << "the temporary file is gone";
  EXPECT_EQ(mci.tempMidiFile, 0);
  EXPECT_EQ(DeleteMusicHandle(handle), 0);
  EXPECT_EQ(GetMusicPlayState(handle), -1);
}

}  // namespace
