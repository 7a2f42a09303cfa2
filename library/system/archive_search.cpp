// Searching a folder of an archive with a wildcard pattern, filling the same
// FileFindData as a search on disk: ".", ".." (not in the root), then the
// folder's entries in table order.
#include <cstring>

#include "system/archive.h"
#include "system/charset.h"
#include "system/string_helpers.h"
#include "system/tracked_memory.h"
#include "system/win_file.h"

namespace {

// Sizes and times stay zero from the memset; only the name and the folder flag are set.
void FillPseudoEntry(FileFindData* findData, const char* name) {
  std::memset(findData, 0, sizeof *findData);
  std::strcpy(findData->name, name);
  findData->isDirectory = 1;
}

// The name given back is the second copy in the record, not the upper-case one that matching uses.
void FillEntry(FileFindData* findData, const Archive* archive, const ArchiveEntry* entry) {
  std::memset(findData, 0, sizeof *findData);
  CopyStringN(findData->name, GetArchiveEntryName(archive, entry), sizeof findData->name - 1);
  findData->isDirectory = IsArchiveFolder(entry) ? 1 : 0;
  findData->sizeLow = entry->size;
  ConvertFileTimeValueToLocal(entry->creationTime, &findData->creationTime);
  ConvertFileTimeValueToLocal(entry->lastWriteTime, &findData->lastWriteTime);
}

}  // namespace

ArchiveFindState* FindFirstInArchive(Archive* archive, const char* path, FileFindData* findData) {
  const size_t length = std::strlen(path);
  // Folder and name are each part of path, so rejecting a path that cannot fit the pattern buffer
  // also bounds the folder buffer.
  if (length >= sizeof(ArchiveFindState::pattern)) return nullptr;
  auto* state = static_cast<ArchiveFindState*>(TRACKED_ALLOC_ZEROED(sizeof(ArchiveFindState)));
  if (!state) return nullptr;
  char folder[sizeof(ArchiveFindState::pattern)];
  SplitArchivePath(path, archive, state->pattern, folder);
  // Both are upper-cased because matching and folder keys work on the upper-case name copies.
  UpperCaseString(state->pattern);
  UpperCaseString(folder);
  state->archive = archive;
  state->folder = archive->currentDirectory;
  if (folder[0]) {
    // Walked apart from the archive's current folder, which other threads
    // looking files up start from.
    ArchiveDirectory* reached = archive->currentDirectory;
    if (WalkArchiveFolders(archive, folder, &reached, nullptr) != 0) {
      FreeTrackedMemory(state);
      return nullptr;
    }
    state->folder = reached;
  }
  // The first match is looked up at once; with none, the state is freed and null is returned.
  if (FindNextInArchive(state, findData) != 0) {
    FreeTrackedMemory(state);
    return nullptr;
  }
  return state;
}

int FindNextInArchive(ArchiveFindState* state, FileFindData* findData) {
  const Archive* archive = state->archive;
  const ArchiveDirectory* folder = state->folder;
  // Indices below pseudoCount are "." and ".."; the root has only ".". In a subfolder with 3
  // entries, end is 5: index 1 is "..", and index 4 is entry 2.
  const int pseudoCount = IsArchiveRoot(archive, folder) ? 1 : 2;
  const int end = pseudoCount + static_cast<int>(folder->entryCount);
  for (int index = state->nextIndex; index < end; ++index) {
    if (index < pseudoCount) {
      const char* name = index == 0 ? "." : "..";
      if (MatchArchiveWildcard(name, state->pattern, archive) != 0) continue;
      // With a null findData, the match is counted and skipped without filling anything.
      if (findData) FillPseudoEntry(findData, name);
    } else {
      const ArchiveEntry* entry = GetArchiveDirEntry(archive, folder, static_cast<uint32_t>(index - pseudoCount));
      if (MatchArchiveWildcard(GetArchiveEntryUpperName(archive, entry), state->pattern, archive) != 0) {
        continue;
      }
      if (findData) FillEntry(findData, archive, entry);
    }
    // Resuming one past the match makes the next call continue after it.
    state->nextIndex = index + 1;
    return 0;
  }
  // Once the folder is exhausted, every later call returns -1 without scanning.
  state->nextIndex = end;
  return -1;
}
