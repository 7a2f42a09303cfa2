// The Win32 calls of win32/windows.h over POSIX threads and files, for the
// thread-sanitizer build of the threaded units. Every wait and signal goes
// through a pthread mutex and condition, so the sanitizer sees the same
// hand-overs that the Windows objects give.
#include <windows.h>

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <new>

namespace {

// Chooses how WaitForSingleObject and CloseHandle treat a handle: a file cannot be waited on and
// is closed at once, while events and threads go through the reference count.
enum class Kind { Event, Thread, File };

// A kernel object: events and threads are waitable, a file is a descriptor.
// A thread's object is shared by its handle and the running thread; the last
// of the two to let go deletes it.
struct Object {
  Kind kind;
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  // Set up in the constructor to time its waits on the monotonic clock, the same clock Deadline
  // reads, so a timed wait is not moved by changes to the wall clock.
  pthread_cond_t changed;
  bool signalled = false;
  // Starts true; only CreateEventA changes it, and WaitForSingleObject clears the signal only for
  // an event with this false.
  bool manualReset = true;
  // Threads
  LPTHREAD_START_ROUTINE start = nullptr;
  void* parameter = nullptr;
  // False only between a CREATE_SUSPENDED CreateThread and the first ResumeThread; ThreadEntry
  // holds the start function back while it is false.
  bool resumed = true;
  DWORD threadId = 0;  // published by the thread before it waits to be resumed
  pthread_t thread{};
  // Starts at 1 for events and files; CreateThread raises it to 2.
  std::atomic<int> references{1};
  // Files
  int descriptor = -1;

  explicit Object(Kind k) : kind(k) {
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    pthread_cond_init(&changed, &attributes);
    pthread_condattr_destroy(&attributes);
  }
  ~Object() {
    pthread_cond_destroy(&changed);
    pthread_mutex_destroy(&mutex);
  }
};

// Per thread, as GetLastError is, and holds errno values or EINVAL rather than Windows codes.
thread_local DWORD lastError = NO_ERROR;

// fetch_sub returns the count before the decrement, so the one caller that takes it from 1 to 0
// deletes the object.
void LetGo(Object* object) {
  if (object->references.fetch_sub(1) == 1) delete object;
}

// Wakes every waiter; for an automatic-reset event the first waiter to take the mutex clears the
// flag, so only that one returns WAIT_OBJECT_0.
void Signal(Object* object) {
  pthread_mutex_lock(&object->mutex);
  object->signalled = true;
  pthread_cond_broadcast(&object->changed);
  pthread_mutex_unlock(&object->mutex);
}

// The id is published and broadcast before the suspend wait, so CreateThread can return it even
// for a suspended thread. The start routine's return value is discarded; the handle is signalled
// only after it returns.
void* ThreadEntry(void* argument) {
  auto* object = static_cast<Object*>(argument);
  pthread_mutex_lock(&object->mutex);
  object->threadId = GetCurrentThreadId();
  pthread_cond_broadcast(&object->changed);
  while (!object->resumed) pthread_cond_wait(&object->changed, &object->mutex);
  pthread_mutex_unlock(&object->mutex);
  object->start(object->parameter);
  Signal(object);
  LetGo(object);
  return nullptr;
}

// One carry is enough, since tv_nsec is below 1e9 and the added part is at most 999000000: at 5 s
// 900000000 ns, 1500 ms gives 6 s 1400000000 ns, carried to 7 s 400000000 ns.
timespec Deadline(DWORD milliseconds) {
  timespec at;
  clock_gettime(CLOCK_MONOTONIC, &at);
  at.tv_sec += milliseconds / 1000;
  at.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
  if (at.tv_nsec >= 1000000000L) {
    at.tv_sec += 1;
    at.tv_nsec -= 1000000000L;
  }
  return at;
}

}  // namespace

// Recursive, so the owning thread can enter again without deadlock; each enter needs its own
// leave.
void InitializeCriticalSection(CRITICAL_SECTION* section) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&section->mutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
}
void DeleteCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_destroy(&section->mutex); }
void EnterCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_lock(&section->mutex); }
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) {
  return pthread_mutex_trylock(&section->mutex) == 0 ? TRUE : FALSE;
}
void LeaveCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_unlock(&section->mutex); }

// The attributes and the stack size are ignored.
HANDLE CreateThread(void*, size_t, LPTHREAD_START_ROUTINE start, void* parameter, DWORD flags,
                    DWORD* threadId) {
  auto* object = new (std::nothrow) Object(Kind::Thread);
  if (!object) return nullptr;
  object->start = start;
  object->parameter = parameter;
  object->resumed = (flags & CREATE_SUSPENDED) == 0;
  object->references = 2;  // the handle and the thread
  // If the thread never starts, no one else holds the object, so it is deleted here despite the
  // count of 2.
  if (pthread_create(&object->thread, nullptr, ThreadEntry, object) != 0) {
    delete object;
    return nullptr;
  }
  // Never joined; the thread's end is seen only through its signalled flag.
  pthread_detach(object->thread);
  // The id is the one GetCurrentThreadId gives inside the thread.
  pthread_mutex_lock(&object->mutex);
  while (object->threadId == 0) pthread_cond_wait(&object->changed, &object->mutex);
  if (threadId) *threadId = object->threadId;
  pthread_mutex_unlock(&object->mutex);
  return object;
}

// Suspends are not counted: this returns 1 if the thread was held back and 0 if it was already
// running.
DWORD ResumeThread(HANDLE thread) {
  auto* object = static_cast<Object*>(thread);
  pthread_mutex_lock(&object->mutex);
  const DWORD wasSuspended = object->resumed ? 0 : 1;
  object->resumed = true;
  pthread_cond_broadcast(&object->changed);
  pthread_mutex_unlock(&object->mutex);
  return wasSuspended;
}

BOOL SetThreadPriority(HANDLE, int) { return TRUE; }

DWORD GetCurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }

// Zero only yields the processor. If nanosleep is interrupted, it is restarted with the time left,
// which it writes back into span.
void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  timespec span{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&span, &span) != 0 && errno == EINTR) {
  }
}

HANDLE CreateEventA(void*, BOOL manualReset, BOOL initialState, const char*) {
  auto* object = new (std::nothrow) Object(Kind::Event);
  if (!object) return nullptr;
  object->manualReset = manualReset != FALSE;
  object->signalled = initialState != FALSE;
  return object;
}

BOOL SetEvent(HANDLE event) {
  Signal(static_cast<Object*>(event));
  return TRUE;
}

// No broadcast is needed, because waiters only wake to look for a true flag.
BOOL ResetEvent(HANDLE event) {
  auto* object = static_cast<Object*>(event);
  pthread_mutex_lock(&object->mutex);
  object->signalled = false;
  pthread_mutex_unlock(&object->mutex);
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  auto* object = static_cast<Object*>(handle);
  if (!object || object->kind == Kind::File) return WAIT_FAILED;
  // An INFINITE wait computes a deadline it never uses. A zero timeout makes the deadline now, so
  // an unsignalled object times out at the first timed wait.
  const timespec deadline = Deadline(milliseconds == INFINITE ? 0 : milliseconds);
  pthread_mutex_lock(&object->mutex);
  DWORD result = WAIT_OBJECT_0;
  while (!object->signalled) {
    if (milliseconds == INFINITE) {
      pthread_cond_wait(&object->changed, &object->mutex);
    } else if (pthread_cond_timedwait(&object->changed, &object->mutex, &deadline) == ETIMEDOUT) {
      // The flag is checked again after the timeout, so a signal that came at the deadline still
      // counts.
      result = object->signalled ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
      break;
    }
  }
  if (result == WAIT_OBJECT_0 && object->kind == Kind::Event && !object->manualReset) {
    object->signalled = false;
  }
  pthread_mutex_unlock(&object->mutex);
  return result;
}

BOOL CloseHandle(HANDLE handle) {
  auto* object = static_cast<Object*>(handle);
  if (!object || handle == INVALID_HANDLE_VALUE) return FALSE;
  // A file has a single owner, so it is closed and deleted without the reference count.
  if (object->kind == Kind::File) {
    const int closed = close(object->descriptor);
    delete object;
    return closed == 0 ? TRUE : FALSE;
  }
  LetGo(object);
  return TRUE;
}

HANDLE CreateFileA(const char* path, DWORD access, DWORD, void*, DWORD creation, DWORD, HANDLE) {
  // Only whole-file reads of existing files are supported; any other request fails with EINVAL.
  if (access != GENERIC_READ || creation != OPEN_EXISTING) {
    lastError = EINVAL;
    return INVALID_HANDLE_VALUE;
  }
  const int descriptor = open(path, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    lastError = static_cast<DWORD>(errno);
    return INVALID_HANDLE_VALUE;
  }
  auto* object = new (std::nothrow) Object(Kind::File);
  if (!object) {
    close(descriptor);
    return INVALID_HANDLE_VALUE;
  }
  object->descriptor = descriptor;
  return object;
}

// Reads until the buffer is full or the file ends. Stopping short at the end of the file still
// returns TRUE, with *read below bytes.
BOOL ReadFile(HANDLE file, void* buffer, DWORD bytes, DWORD* read, void*) {
  auto* object = static_cast<Object*>(file);
  auto* at = static_cast<char*>(buffer);
  DWORD done = 0;
  while (done < bytes) {
    const ssize_t got = ::read(object->descriptor, at + done, bytes - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      lastError = static_cast<DWORD>(errno);
      if (read) *read = done;
      return FALSE;
    }
    if (got == 0) break;
    done += static_cast<DWORD>(got);
  }
  if (read) *read = done;
  return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method) {
  auto* object = static_cast<Object*>(file);
  int64_t offset = distance;
  // The low word is read as unsigned: high 1 with distance -1 gives 0x1FFFFFFFF.
  if (distanceHigh) offset = (static_cast<int64_t>(*distanceHigh) << 32) | static_cast<uint32_t>(distance);
  // Only FILE_BEGIN is supported; any other method fails with EINVAL.
  const off_t moved = method == FILE_BEGIN ? lseek(object->descriptor, offset, SEEK_SET) : -1;
  if (moved < 0) {
    lastError = EINVAL;
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh) *distanceHigh = static_cast<LONG>(moved >> 32);
  return static_cast<DWORD>(moved);
}

DWORD GetFileSize(HANDLE file, DWORD* sizeHigh) {
  struct stat status;
  if (fstat(static_cast<Object*>(file)->descriptor, &status) != 0) {
    lastError = static_cast<DWORD>(errno);
    return INVALID_FILE_SIZE;
  }
  // Cleared on success, so a caller whose low word equals INVALID_FILE_SIZE can tell a real size
  // from a failure by GetLastError.
  lastError = NO_ERROR;
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(static_cast<uint64_t>(status.st_size) >> 32);
  return static_cast<DWORD>(status.st_size);
}

DWORD GetLastError() { return lastError; }
