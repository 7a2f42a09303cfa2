#include "startup/subsystem_links.h"

#include <gtest/gtest.h>

#include <cstring>

#include "graphics/graph_movies.h"
#include "support/library_session.h"
#include "system/frame_services.h"
#include "system/window_links.h"

namespace {

using AnyFunction = void (*)();

// Every entry of a table of function pointers; an entry added to a table and
// left out of start-up's filling shows as null.
template <typename Table>
int NullEntries(const Table& table) {
  static_assert(sizeof(Table) % sizeof(AnyFunction) == 0);
  AnyFunction entries[sizeof(Table) / sizeof(AnyFunction)];
  std::memcpy(entries, &table, sizeof table);
  int nulls = 0;
  for (AnyFunction entry : entries) nulls += entry == nullptr ? 1 : 0;
  return nulls;
}

TEST(SubsystemLinksTest, StartUpFillsEveryLinkAndShutDownEndsTheFrameServices) {
  {
    LibraryOptions options;
    options.title = UniqueWindowTitle("SubsystemLinks");
    LibrarySession session(options);
    ASSERT_EQ(session.result(), 0);
    EXPECT_EQ(NullEntries(GraphMovies()), 0);
    EXPECT_EQ(NullEntries(GetWindowLinks()), 0);
    // The sound refills, the music and the movie overlays.
    EXPECT_EQ(FrameServiceCount(), 3);
    EXPECT_EQ(PumpMessages(), 0);
  }
  EXPECT_EQ(FrameServiceCount(), 0);
}

TEST(SubsystemLinksTest, LinkingAgainRegistersEachFrameServiceOnce) {
  LinkSubsystems();
  LinkSubsystems();
  EXPECT_EQ(FrameServiceCount(), 3);
  UnlinkSubsystems();
  EXPECT_EQ(FrameServiceCount(), 0);
}

}  // namespace
